// Standard output of tovrin-tree: every write is checked, and a failure is kept for
// the end of the run.
#pragma once

#include <string>

namespace tovrin {

// Writes `text` to standard output at once. After the first failure nothing more is
// written.
void print_out(const std::string& text);

// Why standard output failed, or empty. A reader that quit early (a closed pipe) is
// no failure: it only loses what it did not want.
const std::string& standard_output_error();

}  // namespace tovrin
