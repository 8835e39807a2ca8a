// Which files a tovrin-tree run works on.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "driver/file_identity.h"
#include "tree/tree_folders.h"

namespace tovrin {

// What a run does with a file it lists: inlines it (a file of the run), reads it only
// for the declarations and uses of its constants (--uses-from: never written, reported
// or counted unless it fails), or copies it as it is under -o DIR (--copy-files).
enum FileRole { FILE_OF_RUN, FILE_FOR_USES, FILE_TO_COPY };

// Why a file is read for its uses only: named by --uses-from, found in the project of a
// PATH, or set aside from the run's own files since git ignores it or a pattern
// excludes it (--exclude, .tovrinignore).
enum UsesOrigin { USES_ASKED, USES_OF_PROJECT, USES_SET_ASIDE };

struct TreeFile {
    std::string path;       // as given, or the folder given joined with the path in it
    std::string relative;   // where its result goes under -o DIR; empty: nowhere
    std::string unplaced;   // without a place there: why
    FileIdentity identity;  // what file it was when walked
    // Where it is read and, with -i, written: its name in a folder of the run's table.
    std::shared_ptr<const FolderTable> folders;
    size_t folder = 0;
    std::string name;
    FileRole role = FILE_OF_RUN;
    UsesOrigin origin = USES_ASKED;  // with FILE_FOR_USES
    size_t given = 0;                // the path walked that it was found by

    // Whether the file is Java code, which the cross-file passes read.
    bool is_java() const { return role != FILE_TO_COPY; }
};

// Something named or found that could not be walked, and why.
struct ListingError {
    std::string path;
    std::string reason;
    bool for_uses = false;  // named by --uses-from: not a file of the run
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

// Whether a walked folder's other regular files are listed too, as FILE_TO_COPY.
enum OtherFiles { JAVA_FILES_ONLY, OTHER_FILES_TOO };

// Whether the name ends in ".java": the one test of what is Java, for the files found
// and for the files named.
bool is_java_name(std::string_view name);

// The path of a file found by the walk below the path `given` it was found by: "" for
// the file given itself.
std::string_view path_below(const TreeFile& file, const std::string& given);

// Walks the paths: a file is taken as it is, a folder for the regular files ending in
// ".java" in it and below (with OTHER_FILES_TOO, every regular file), skipping names
// that begin with '.' (with OTHER_FILES_TOO only ".git": the others, and all below a
// hidden folder, are files to copy). The paths given are followed as named, once; below them no
// symbolic link is followed, to a folder or to a file. A path named twice is listed
// once. The folders are listed on up to `workers` threads; the listing is the same for
// any number.
TreeListing list_files(const std::vector<std::string>& paths, PlaceOfResults place,
                       NamesOfOneFile names = NAME_ONCE, OtherFiles others = JAVA_FILES_ONLY,
                       unsigned workers = 1);

// The path as compared for naming one path twice: its lexically normal form, with "/"
// between its parts.
std::string path_key(const std::string& path);

// Adds the files of `uses` (a listing of the --uses-from paths) to the run's
// `listing` as FILE_FOR_USES, with no place under -o DIR, keeping path order. A file
// the run already lists, by its path or as the same file, stays a file of the run.
// What could not be listed there is added to the listing's errors.
void add_uses_from(TreeListing& listing, TreeListing uses);

// Adds the names of a --files-from list, its bytes read whole, to `names`: one a line
// (a carriage return before the line end taken off) or each ending in a zero byte, the
// last one's end optional, empty names left out. A name that is a folder is walked like
// a PATH.
void read_name_list(std::string_view list, bool nul_separated, std::vector<std::string>& names);

}  // namespace tovrin
