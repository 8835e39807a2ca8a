// The cross-file passes of a tovrin-tree run, which learn what other files need before
// any file is rewritten.
#pragma once

#include <vector>

#include "inliner/cross_file.h"
#include "tree/tree_progress.h"
#include "tree/tree_walk.h"

namespace tovrin {

// What the first pass found in a file.
enum FoundInFile : char { FOUND_NOTHING, FOUND_CONSTANTS, FOUND_UNREADABLE };

// Reads the Java files on `workers` threads, first for the names of the constants that
// other files may use, then, when there are any, for where the files use them, and
// notes both in `uses`. `found` gets what the first pass found in each file
// (FOUND_NOTHING for a file that is no Java file). A file that cannot be read is
// passed over here; its rewrite reports it.
void gather_cross_file(const std::vector<TreeFile>& files, unsigned workers, Progress& progress,
                       UseIndex& uses, std::vector<char>& found);

}  // namespace tovrin
