// How tovrin-tree reads a file, and looks at it again.
#pragma once

#include <memory>

#include "driver/failure.h"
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
    Failure failure;

    bool failed() const { return failure.failed(); }
};

// Reads the file whole from its folder, with its identity; when it cannot, or a Java
// file holds a zero byte, `failure` says why. A file to copy is read with every byte.
ReadFile read_whole(const TreeFile& file);

// Whether the file is still the one `read` was, unchanged (same file, size and times),
// looked at through its folder without opening it.
bool still_as_read(const TreeFile& file, const FileIdentity& read);

// The failure of a file that runs out of memory while it is read or worked on.
inline Failure out_of_memory() {
    return Failure::with_words("read", "Not enough memory");
}

}  // namespace tovrin
