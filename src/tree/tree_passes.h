// The cross-file passes of a tovrin-tree run, which learn what other files need before
// any file is rewritten.
#pragma once

#include <vector>

#include "inliner/cross_file.h"
#include "tree/tree_progress.h"
#include "tree/tree_walk.h"

namespace tovrin {

// Reads the files on `workers` threads, first for the names of the constants that
// other files may use, then, when there are any, for where the files use them, and
// notes both in `uses`. `to_rewrite` gets one flag for each file: whether the first
// pass found constants in it or could not read it. A file that cannot be read is
// passed over here; its rewrite reports it.
void gather_cross_file(const std::vector<TreeFile>& files, unsigned workers, Progress& progress,
                       UseIndex& uses, std::vector<char>& to_rewrite);

}  // namespace tovrin
