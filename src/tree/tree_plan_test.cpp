#include "tree/tree_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovrin {
namespace {

// Two inputs whose results would have one place under -o DIR are refused in one
// message naming both; distinct places, and files with no place, are not. Places
// differing in letter case alone are one where the -o folder ignores case.
TEST(TreePlan, RefusesTwoResultsInOnePlace) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> files;  // path, place under DIR
        std::vector<std::string> refusals;
        bool ignores_case = false;
    };
    const Case cases[] = {
        {{{"a/A.java", "a/A.java"}, {"b/A.java", "b/A.java"}}, {}},
        {{{"/x/A.java", "A.java"}, {"/y/A.java", "A.java"}},
         {"/x/A.java and /y/A.java would both have their result at out/A.java"}},
        {{{"x/A.java", "p/A.java"}, {"y/A.java", "p//./A.java"}, {"z/A.java", "p/A.java"}},
         {"x/A.java and y/A.java would both have their result at out/p/A.java",
          "x/A.java and z/A.java would both have their result at out/p/A.java"}},
        {{{"/x/A.java", ""}, {"/y/A.java", ""}}, {}},
        {{{"x/A.java", "p/A.java"}, {"y/a.java", "P/a.java"}}, {}, false},
        {{{"x/A.java", "p/A.java"}, {"y/a.java", "P/a.java"}},
         {"x/A.java and y/a.java would both have their result at out/p/A.java"},
         true},
    };
    for (const Case& c : cases) {
        std::vector<TreeFile> files;
        for (const auto& file : c.files) {
            files.emplace_back();
            files.back().path = file.first;
            files.back().relative = file.second;
        }
        // The -o folder written with a separator at its end names each place alike.
        for (const char* output : {"out", "out/"}) {
            EXPECT_EQ(output_refusals(output, {}, files, c.ignores_case), c.refusals)
                << output << ": " << c.files[0].first;
        }
    }
}

}  // namespace
}  // namespace tovrin
