#include "tree/tree_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovrin {
namespace {

// What is said of a failed file, for each step it can fail at.
TEST(TreeReport, SaysWhyEachStepFailed) {
    const Failure io("read", 0);
    const struct {
        FileFailure failure;
        const char* words;
    } cases[] = {
        {{FAILED_READ, io, ""}, "Input/output error"},
        {{FAILED_READ, changed_during_run("read"), ""}, "changed during the run; left as it is"},
        {{FAILED_NO_PLACE, Failure(), "its name is absolute"},
         "has no place under the -o folder: its name is absolute"},
        {{FAILED_FOLDER, io, "out/p/A.java"},
         "cannot make the folder of out/p/A.java: Input/output error"},
        {{FAILED_INPUT_THERE, Failure(), "out/A.java"},
         "its result would replace out/A.java, which is an input"},
        {{FAILED_WRITE, io, "out/A.java"}, "cannot write out/A.java: Input/output error"},
        {{FAILED_WRITE, io, ""}, "Input/output error"},
        {{FAILED_WITHHELD, withheld(), "p/C.java"},
         "not written: p/C.java changed during the run; left as it is"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure_words(c.failure), c.words);
}

// Each way of printing a run's files: a failed file is one line on standard error, or
// one JSON object; a kept constant that a file not read whole may name says which.
TEST(TreeReport, PrintsFailuresAndWhatTheyKeep) {
    std::vector<TreeFile> files(2);
    files[0].path = "p/A.java";
    files[1].path = "p/B.java";
    const std::vector<ListingError> unlisted = {{"p/q", "Permission denied"}};
    const RunPaths paths{files, unlisted};
    const KeptConstant unread{"SIZE", 3, NEED_UNREAD, NamePlace{"", 1, 0}};
    EXPECT_EQ(report_line("p/A.java", unread, paths, true),
              "p/A.java:3: SIZE kept: p/B.java could not be read\n");
    const KeptConstant unlisted_folder{"SIZE", 3, NEED_UNREAD, NamePlace{"", 2, 0}};
    EXPECT_EQ(report_line("p/A.java", unlisted_folder, paths, false),
              "p/A.java:3: SIZE needed: p/q could not be read\n");

    TreeSummary summary;
    summary.seen = 3;
    summary.failed = 1;
    summary.kept = 2;
    PrintPlan plan;
    EXPECT_EQ(summary_line(summary, plan),
              "3 files seen, 0 changed, 0 unchanged, 1 failed; 0 constants inlined, 2 kept");
    plan.needed_kept = false;
    EXPECT_EQ(summary_line(summary, plan),
              "3 files seen, 0 changed, 0 unchanged, 1 failed; 0 constants inlined, 2 of them "
              "needed elsewhere");
    plan.cross_file = false;
    EXPECT_EQ(json_totals(summary, plan),
              "{\"totals\":{\"seen\":3,\"changed\":0,\"unchanged\":0,\"failed\":1,\"inlined\":0,"
              "\"needed\":2,\"kept\":0}}\n");
}

}  // namespace
}  // namespace tovrin
