// How tovrin-tree reads a file.
#pragma once

#include <memory>
#include <string>

#include "driver/file_identity.h"
#include "driver/folder.h"
#include "driver/source_text.h"
#include "tree/tree_walk.h"

namespace tovrin {

// A file read whole, or why not.
struct ReadFile {
    std::unique_ptr<SourceText> source = std::make_unique<SourceText>();
    FileIdentity identity;
    FolderHandle folder;  // the folder it was read from, open
    std::string error;
};

// Reads the file whole from its folder, with its identity; when it cannot, or a Java
// file holds a zero byte, `error` says why. A file to copy is read with every byte.
ReadFile read_whole(const TreeFile& file);

}  // namespace tovrin
