// What tovrin-tree checks of what it is given before it works: that the -o folder can
// be one, that no result would take the place of another, that the -o folder and the
// inputs stay apart, and which PATHs hold nothing to work on.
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
// Why the -o folder `output` cannot be made or used, before anything is read: something
// that is no folder stands at its path, or at the path of a folder above it; empty
// when nothing is in the way.
std::string output_folder_refusal(const std::string& output);

// The PATHs given that hold no file of the run: a folder with no Java file in it or
// below. A path that could not be listed, which fails on its own, is not among them.
std::vector<std::string> paths_without_java(const std::vector<std::string>& paths,
                                            const TreeListing& listing);

std::vector<std::string> output_refusals(const std::string& output,
                                         const std::vector<std::string>& names,
                                         const std::vector<TreeFile>& files, bool ignores_case);

}  // namespace tovrin
