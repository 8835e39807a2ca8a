// What tovrin-tree prints about each file: its report lines, its path for --check, its
// diff or its JSON object, and at the end the run's totals. The words of every message
// are made here, where they are printed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "inliner/cross_file.h"
#include "tree/tree_console.h"
#include "tree/tree_project.h"
#include "tree/tree_record.h"
#include "tree/tree_run_plan.h"
#include "tree/tree_walk.h"

namespace tovrin {

// The paths a run's places name: file i of the run's files in path order, and past
// them the things that could not be listed, in their order.
struct RunPaths {
    const std::vector<TreeFile>& files;
    const std::vector<ListingError>& unlisted;

    const std::string& of(size_t i) const {
        return i < files.size() ? files[i].path : unlisted[i - files.size()].path;
    }
};

// What is said of a file that failed, after its path.
std::string failure_words(const FileFailure& failure);

// The report line of a constant that other code needs, in a compiler's form:
// "F:LINE: NAME kept: used as Other.NAME in G:LINE"; `kept` tells whether the constant
// stayed or was only reported.
std::string report_line(const std::string& path, const KeptConstant& constant,
                        const RunPaths& paths, bool kept);

// What a run came to, counted as its files are reported.
struct TreeSummary {
    size_t seen = 0;  // files of the run, a failed file read for uses not among them
    size_t changed = 0;
    size_t unchanged = 0;
    size_t failed = 0;
    // Declaration records inlined, and kept (or with --cross-file=report, reported),
    // summed over the files (count_constants).
    size_t inlined = 0;
    size_t kept = 0;
    size_t skipped = 0;  // names listed that are neither .java files nor folders
    // Files read for their uses only that the user did not name with --uses-from: of
    // the projects, and set aside from the run's own (ignored or excluded).
    size_t context = 0;
    size_t set_aside = 0;
};

// The warning for a PATH that holds no Java file.
std::string no_java_words(const std::string& path);

// The summary line, without its line end.
std::string summary_line(const TreeSummary& summary, const PrintPlan& plan);

// What is told under -v of a project found, without its line end.
std::string project_note_line(const ProjectNote& note);

// What is told under -v of a listed name skipped as no Java.
std::string skipped_line(const std::string& name);

// The line after the summary of a --check or --diff run that found a change, without
// its line end: the command that makes the changes.
std::string fix_line(const PrintPlan& plan);

// The line an interrupt writes, told of the files written so far: the words before
// the count, whether the count is told, and those after it.
struct InterruptWords {
    std::string before;
    bool counted = false;
    std::string after;
};
InterruptWords interrupt_words(const PlacePlan& plan);

// The last JSON object of a run, on one line with its line end: the run's totals.
std::string json_totals(const TreeSummary& summary, const PrintPlan& plan);

// Prints what each file of a run came to, as --check, --diff, --json and the
// cross-file mode want it.
class FileReporter {
public:
    FileReporter(const PrintPlan& plan, const RunPaths& paths, Console& console)
        : plan_(plan), paths_(paths), console_(console) {}

    // What file `record.index` came to; a failed one with why.
    void report(const FileRecord& record);
    // The file or folder at `path` failed: `words` say why.
    void fail(const std::string& path, const std::string& words);

private:
    std::string json_line(const FileRecord& record) const;

    const PrintPlan& plan_;
    RunPaths paths_;
    Console& console_;
};

}  // namespace tovrin
