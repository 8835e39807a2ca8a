#include "tree/tree_run_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovrin {
namespace {

// The options become one plan: each row gives a command line and what the stages
// take from it.
TEST(TreeRunPlan, TurnsTheOptionsIntoEachStagesPart) {
    const struct {
        std::vector<std::string> arguments;
        bool passes;  // the cross-file passes run
        bool keeps;   // what other code needs stays
        Destination destination;
        bool uses_from;  // --uses-from files are listed
        bool tells_needed;
        bool change_fails;
        bool summary;
    } cases[] = {
        {{"-i", "src"}, true, true, RESULTS_IN_PLACE, false, false, false, true},
        {{"--check", "-v", "--uses-from", "lib", "src"},
         true,
         true,
         RESULTS_NOWHERE,
         true,
         true,
         true,
         true},
        {{"--diff", "--cross-file=report", "src"},
         true,
         false,
         RESULTS_NOWHERE,
         false,
         true,
         true,
         true},
        {{"-o", "out", "--cross-file=ignore", "--uses-from", "lib", "src"},
         false,
         false,
         RESULTS_UNDER_FOLDER,
         false,
         false,
         false,
         true},
        {{"--json", "--check", "src"}, true, true, RESULTS_NOWHERE, false, false, true, false},
        {{"-q", "-i", "src"}, true, true, RESULTS_IN_PLACE, false, false, false, false},
    };
    for (const auto& c : cases) {
        TreeOptions options;
        std::string error;
        ASSERT_TRUE(parse_tree_options(c.arguments, options, error)) << error;
        const RunPlan plan = plan_run(options, false);
        const std::string row = c.arguments[0] + " " + c.arguments[1];
        EXPECT_EQ(plan.analysis.cross_file, c.passes) << row;
        EXPECT_EQ(plan.analysis.keeps, c.keeps) << row;
        EXPECT_EQ(plan.place.destination, c.destination) << row;
        EXPECT_EQ(!plan.walk.uses_from.empty(), c.uses_from) << row;
        EXPECT_EQ(plan.print.tells_needed, c.tells_needed) << row;
        EXPECT_EQ(plan.change_fails, c.change_fails) << row;
        EXPECT_EQ(plan.print.summary, c.summary) << row;
        EXPECT_FALSE(plan.print.progress) << row;
        EXPECT_GE(plan.analysis.workers, 1u) << row;
    }
}

// --memory gives the bytes that what the first pass found may hold, in MiB; a value
// that is no such number is a usage error.
TEST(TreeRunPlan, TakesTheMemoryBudgetInMiB) {
    const struct {
        std::vector<std::string> memory;  // the option's arguments, none for the default
        bool valid;
        size_t bytes;
    } cases[] = {
        {{}, true, size_t{256} << 20},
        {{"--memory", "0"}, true, 0},
        {{"--memory=96"}, true, size_t{96} << 20},
        {{"--memory", "1048576"}, true, size_t{1} << 40},
        {{"--memory", "1048577"}, false, 0},
        {{"--memory=-1"}, false, 0},
        {{"--memory", "12k"}, false, 0},
        {{"--memory="}, false, 0},
        {{"--memory"}, false, 0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"--check"};
        arguments.insert(arguments.end(), c.memory.begin(), c.memory.end());
        arguments.push_back("src");
        TreeOptions options;
        std::string error;
        const std::string row = c.memory.empty() ? "default" : c.memory.back();
        ASSERT_EQ(parse_tree_options(arguments, options, error), c.valid) << row << ": " << error;
        if (!c.valid) {
            EXPECT_NE(error.find("--memory"), std::string::npos) << row << ": " << error;
            continue;
        }
        EXPECT_EQ(plan_run(options, false).analysis.memory, c.bytes) << row;
    }
}

}  // namespace
}  // namespace tovrin
