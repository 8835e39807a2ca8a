// What tovrin-tree prints about each file: its report lines, its path for --check, its
// diff or its JSON object.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "inliner/cross_file.h"
#include "tree/tree_options.h"
#include "tree/tree_progress.h"
#include "tree/tree_result.h"
#include "tree/tree_run.h"
#include "tree/tree_walk.h"

namespace tovrin {

// Writes `text` to `stream` as it stands. A report that cannot be printed does not fail
// the file it tells of.
void print(std::FILE* stream, const std::string& text);

// A unified diff that turns `before` into `after`, both named `path` (for patch -p0,
// quoted as git quotes names), with three lines of context; empty when the texts are
// equal.
std::string unified_diff(const std::string& path, std::string_view before, std::string_view after);

// The report line of a constant that other code needs, in a compiler's form:
// "F:LINE: NAME kept: used as Other.NAME in G:LINE". `files` are the run's files in
// path order; `kept` tells whether the constant stayed or was only reported.
std::string report_line(const std::string& path, const KeptConstant& constant,
                        const std::vector<TreeFile>& files, bool kept);

// What a file's run came to, for its JSON object.
struct FileReport {
    std::string path;
    std::string status;  // "changed", "unchanged" or "failed"
    size_t inlined = 0;
    const std::vector<FileConstant>* inlined_constants = nullptr;
    const std::vector<KeptConstant>* needed = nullptr;
    std::string error;
    const std::string* diff = nullptr;  // with --diff
};

// The file's JSON object on one line, with its line end: its inlined constants and,
// unless `cross_file` ignores them, its needed ones, each flagged kept or not; for a
// failed file its error, as an object.
std::string json_line(const FileReport& report, const std::vector<TreeFile>& files,
                      CrossFileMode cross_file);

// The last JSON object of a run, on one line with its line end: the run's totals.
std::string json_totals(const TreeSummary& summary, CrossFileMode cross_file);

// Prints what each file of a run came to, as --check, --diff, --json and the
// cross-file mode want it; the progress line is erased before any text line.
class FileReporter {
public:
    FileReporter(const TreeOptions& options, const std::vector<TreeFile>& files,
                 Progress& progress);

    void report(size_t i, const FileResult& result);
    // The file or folder at `path` failed for `reason`.
    void fail(const std::string& path, const std::string& reason);

private:
    const TreeOptions& options_;
    const std::vector<TreeFile>& files_;
    Progress& progress_;
};

}  // namespace tovrin
