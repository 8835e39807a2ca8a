// One tovrin-tree run over its files: the cross-file passes, then each file's record
// taken forward in path order, rewritten, placed and reported. The order of the run
// is kept here and nowhere else.
#pragma once

#include "tree/tree_console.h"
#include "tree/tree_report.h"
#include "tree/tree_run_plan.h"
#include "tree/tree_walk.h"

namespace tovrin {

// Works on the files listed in path order and returns the run's status: 0 done
// (nothing would change), 1 a change found by --check or --diff, 2 a file failed. What
// could not be listed counts as a failed file, reported first. Each failure has been
// reported on standard error, or in its JSON object.
int run_tree(const RunPlan& plan, const TreeListing& listing, Console& console,
             TreeSummary& summary);

}  // namespace tovrin
