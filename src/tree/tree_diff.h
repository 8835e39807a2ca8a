// The unified diffs tovrin-tree prints, in git's form.
#pragma once

#include <string>
#include <string_view>

namespace tovrin {

// Where the names in diff headers start: the top of the git work tree the current
// folder lies in (the nearest folder at or above it that holds ".git"), or where there
// is none the current folder itself; absolute, its links followed.
std::string diff_base();

// The name of the file at `path` (a path as the run names it) in diff headers: its path
// from `base` (as diff_base gives it), "/" between its parts; where it lies outside
// `base`, the path as given.
std::string diff_path(const std::string& base, const std::string& path);

// A unified diff that turns `before` into `after`, as git writes one for the file named
// `name` (a diff_path): "diff --git a/NAME b/NAME", then "--- a/NAME" and "+++ b/NAME",
// each name quoted as git quotes names, so that git apply and patch -p1 take it from
// where the names start; three lines of context. Empty when the texts are equal.
std::string unified_diff(const std::string& name, std::string_view before, std::string_view after);

}  // namespace tovrin
