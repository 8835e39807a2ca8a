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

namespace tovrin {

// Which entries of a folder a walk takes: with `hidden_too`, names that begin with '.'
// (but ".git"), and with `every_file`, regular files not ending in ".java".
struct ScanRules {
    bool hidden_too = false;
    bool every_file = false;
};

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
// on up to `workers` threads, four at most (the calling thread alone where the system
// makes none).
// A folder is open while it is listed and while folders found in it wait to be
// opened, which the threads take the last found first, so that few stay open.
FolderScan scan_folder(const FolderHandle& folder, const ScanRules& rules, unsigned workers);

}  // namespace tovrin
