#include "tree/tree_rewrite.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace tovrin {
namespace {

KeptConstant needed(const char* name) {
    return KeptConstant{name, 1, NEED_USED_ELSEWHERE, {}};
}

// Each declaration record counts once, inlined unless it stays as written and kept (or
// reported) when its name is needed, whatever other record has the same name.
TEST(CountConstants, CountsEachDeclarationRecord) {
    const struct {
        const char* what;
        std::vector<std::string_view> names;
        Decision decision;
        ConstantCounts counts;
    } cases[] = {
        {"no constant", {}, {}, {0, 0}},
        {"no decision: every record inlined", {"A", "A", "B"}, {}, {3, 0}},
        {"a name declared twice, kept in both records",
         {"A", "B", "A"},
         {{needed("A")}, {true, false, true}},
         {1, 2}},
        {"every record kept", {"A", "A"}, {{needed("A")}, {true, true}}, {0, 2}},
        {"reported, not kept: every record inlined",
         {"A", "B", "A"},
         {{needed("A")}, {false, false, false}},
         {3, 2}},
        {"kept for its line, told once by its name",
         {"A", "B", "B"},
         {{needed("A"), needed("B")}, {true, true, true}},
         {0, 3}},
        {"flags missing for the last records: inlined", {"A", "B"}, {{}, {true}}, {1, 0}},
    };
    for (const auto& c : cases) {
        const ConstantCounts counts = count_constants(c.names, c.decision);
        EXPECT_EQ(counts.inlined, c.counts.inlined) << c.what;
        EXPECT_EQ(counts.kept, c.counts.kept) << c.what;
    }
}

}  // namespace
}  // namespace tovrin
