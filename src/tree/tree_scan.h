// The system calls of a walk below a folder, made on several threads: each folder's
// listing, each folder found opened and each file found looked at, kept for the walk
// to take in the order one thread would have made them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/failure.h"
#include "driver/file_identity.h"
#include "driver/folder.h"
#include "tree/tree_walk.h"

namespace tovrin {

// What one folder held, of what the walk takes, in the system's order.
struct FolderScan {
    struct Entry {
        FolderEntry entry;
        Failure opened;                      // a folder: why it could not be opened
        FileIdentity identity;               // what it was when opened or looked at
        std::unique_ptr<FolderScan> inside;  // a folder opened: what it held
    };
    std::vector<Entry> entries;
    Failure listed;  // why the folder could not be listed whole
};

// Lists `folder` and every folder below it that can be opened, never through a link,
// for the entries a walk takes: folders, and regular files ending in ".java", names
// beginning with '.' left out; with OTHER_FILES_TOO every regular file, and the names
// beginning with '.' but ".git". Runs on up to `workers` threads, four at most (the
// calling thread alone where the system makes none). A folder is open while it is
// listed and while folders found in it wait to be opened, which the threads take the
// last found first, so that few stay open.
FolderScan scan_folder(const FolderHandle& folder, OtherFiles others, unsigned workers);

}  // namespace tovrin
