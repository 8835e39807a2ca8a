#include "inliner/block_rewrite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inliner/collector.h"

namespace tovrin {
namespace {

// The dropped ranges of a text as "from-to/drops", separated by blanks.
std::string drops_of(const std::string& text) {
    ConstantTable defs;
    collect_declarations(text.c_str(), text.size(), defs);
    std::string ranges;
    for (const DroppedRange& r : find_drops(text.c_str(), text.size(), defs)) {
        if (!ranges.empty()) ranges += ' ';
        ranges +=
            std::to_string(r.from) + "-" + std::to_string(r.to) + "/" + std::to_string(r.drops);
    }
    return ranges;
}

struct DropCase {
    const char* text;
    const char* ranges;
};

TEST(FindDrops, OneRangeForDropsThatFollowEachOther) {
    const DropCase cases[] = {
        {"", ""},
        {"int a;\n", ""},
        // The blank run into the line (from the line feed before it) and the line.
        {"x;\nfinal int A = 1;\ny\n", "2-19/1"},
        // Consecutive lines: each drop begins where the last one ended.
        {"x;\nfinal int A = 1;\nfinal int B = 2;\ny\n", "2-36/2"},
        // A kept line between them: two ranges.
        {"final int A = 1;\ny;\nfinal int B = 2;\n", "0-16/1 19-36/1"},
        // Two declarations on one line: the second record drops nothing.
        {"final int A = 1; final int B = 2;\nfinal int C = 3;\n", "0-33/1"},
        // The last line without a line feed: the second record drops the empty TK_END.
        {"x;\nfinal int A = 1; final int B = 2;", "2-36/2"},
    };
    for (const DropCase& c : cases) EXPECT_EQ(drops_of(c.text), c.ranges) << c.text;
}

}  // namespace
}  // namespace tovrin
