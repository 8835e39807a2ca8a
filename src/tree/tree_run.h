// One tovrin-tree run over its files: the cross-file passes, the rewrite of each file,
// and what is written and printed for it.
#pragma once

#include <string>
#include <vector>

#include "tree/tree_options.h"
#include "tree/tree_walk.h"

namespace tovrin {

struct TreeSummary {
    size_t seen = 0;
    size_t changed = 0;
    size_t unchanged = 0;
    size_t failed = 0;
    size_t inlined = 0;  // names replaced, counted once in each file
    size_t kept = 0;     // names kept (or with --cross-file=report, reported)
};

// Works on the files listed in path order and returns the run's status: 0 done
// (nothing would change), 1 a change found by --check or --diff, 2 a file failed. What
// could not be listed counts as a failed file, reported first. Each failure has been
// reported on standard error, or in its JSON object.
int run_tree(const TreeOptions& options, const TreeListing& listing, TreeSummary& summary);

}  // namespace tovrin
