// What tovrin-tree prints about a file: its diff, its report lines, its JSON object.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "inliner/cross_file.h"
#include "tree/tree_options.h"

namespace tovrin {

// Writes `text` to `stream` as it stands. A report that cannot be printed does not fail
// the file it tells of.
void print(std::FILE* stream, const std::string& text);

// A unified diff that turns `before` into `after`, both named `path` (for patch -p0),
// with three lines of context; empty when the texts are equal.
std::string unified_diff(const std::string& path, std::string_view before, std::string_view after);

// The report line of a constant that other code needs, in a compiler's form:
// "F:LINE: NAME kept: used as Other.NAME in G:LINE". `paths` are the run's files in
// path order; `kept` tells whether the constant stayed or was only reported.
std::string report_line(const std::string& path, const KeptConstant& constant,
                        const std::vector<std::string>& paths, bool kept);

// What a file's run came to, for its JSON object.
struct FileReport {
    std::string path;
    std::string status;  // "changed", "unchanged" or "failed"
    size_t inlined = 0;
    const std::vector<KeptConstant>* constants = nullptr;
    std::string error;
    const std::string* diff = nullptr;  // with --diff
};

// The file's JSON object on one line, with its line end.
std::string json_line(const FileReport& report, const std::vector<std::string>& paths,
                      CrossFileMode cross_file);

}  // namespace tovrin
