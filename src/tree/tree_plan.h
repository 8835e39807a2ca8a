// What tovrin-tree checks before an -o run writes anything: that no result would
// take the place of another, and that the -o folder and the inputs stay apart.
#pragma once

#include <string>
#include <vector>

#include "tree/tree_walk.h"

namespace tovrin {

// Why the results of `files` cannot go under the -o folder `output`, one message for
// each fault; empty when they can. `names` are the files and folders given (PATHs or
// the names listed). Faults:
// - two files whose results would have one place under `output`, compared as the file
//   system there compares names: letter case aside where it `ignores_case` (as
//   names_ignore_case tells of `output`);
// - `output` inside a folder given, or a file or folder given inside `output`, where
//   a later run would take the results for inputs. `output` being a folder given is
//   no fault: every result then falls on its own input, which is refused file by file.
std::vector<std::string> output_refusals(const std::string& output,
                                         const std::vector<std::string>& names,
                                         const std::vector<TreeFile>& files, bool ignores_case);

}  // namespace tovrin
