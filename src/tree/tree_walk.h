// Which files a tovrin-tree run works on.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "driver/file_identity.h"
#include "tree/tree_folders.h"

namespace tovrin {

struct TreeFile {
    std::string path;       // as given, or the folder given joined with the path in it
    std::string relative;   // where its result goes under -o DIR; empty: nowhere
    std::string unplaced;   // without a place there: why
    FileIdentity identity;  // what file it was when walked
    // Where it is read and, with -i, written: its name in a folder of the run's table.
    std::shared_ptr<const FolderTable> folders;
    size_t folder = 0;
    std::string name;
};

// Something named or found that could not be walked, and why.
struct ListingError {
    std::string path;
    std::string reason;
};

struct TreeListing {
    std::vector<TreeFile> files;  // in path order, each file once
    std::vector<ListingError> errors;
};

// Where the results of the files found go under -o DIR: at their paths in the folder
// given, or at their names for a file given (PATHs); or at their paths as given, which
// must then be relative and stay below the current folder (a --files-from list).
enum PlaceOfResults { PLACE_IN_FOLDER_GIVEN, PLACE_AS_GIVEN };

// Whether a file reached by several names (hard links, a link to a file) is listed
// once, under its first name in path order, or under every name: -o writes a result at
// every name, the other modes take each file once.
enum NamesOfOneFile { NAME_ONCE, NAME_EACH };

// Walks the paths: a file is taken as it is, a folder for the regular files ending in
// ".java" in it and below, skipping names that begin with '.'. The paths given are
// followed as named, once; below them no symbolic link is followed, to a folder or to a
// file. A path named twice is listed once.
TreeListing list_files(const std::vector<std::string>& paths, PlaceOfResults place,
                       NamesOfOneFile names = NAME_ONCE);

// Reads the names of a --files-from list, one a line or each ending in a zero byte.
// A name that is a folder is walked like a PATH. False when the list cannot be read.
bool read_name_list(std::FILE* list, bool nul_separated, std::vector<std::string>& names);

}  // namespace tovrin
