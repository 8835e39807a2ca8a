// The unified diffs tovrin-tree prints.
#pragma once

#include <string>
#include <string_view>

namespace tovrin {

// A unified diff that turns `before` into `after`, both named `path` (for patch -p0,
// quoted as git quotes names), with three lines of context; empty when the texts are
// equal.
std::string unified_diff(const std::string& path, std::string_view before, std::string_view after);

}  // namespace tovrin
