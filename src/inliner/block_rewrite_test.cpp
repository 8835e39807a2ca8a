#include "inliner/block_rewrite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inliner/collector.h"

namespace tovrin {
namespace {

// The dropped ranges of a text as "from-to/drops", separated by blanks, by the
// records collected from it or by records of the given lines.
std::string drops_of(const std::string& text, const std::vector<int64_t>& lines = {}) {
    ConstantTable defs;
    collect_declarations(text.c_str(), text.size(), defs);
    for (int64_t line : lines) defs.push_back(ConstantDef{"K", line, "1"});
    std::string ranges;
    for (const DroppedRange& r : find_drops(text.c_str(), text.size(), defs)) {
        if (!ranges.empty()) ranges += ' ';
        ranges +=
            std::to_string(r.from) + "-" + std::to_string(r.to) + "/" + std::to_string(r.drops);
    }
    return ranges;
}

struct DropCase {
    std::string text;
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
        // A blank line between them goes with the second drop, whose blank run it is in.
        {"x;\nfinal int A = 1;\n  \nfinal int B = 2;\n", "2-39/2"},
        // So does a blank run longer than a token, which comes in pieces.
        {"x;\nfinal int A = 1;\n" + std::string(600, ' ') + "final int B = 2;\n", "2-636/2"},
        // A kept line between them: two ranges.
        {"final int A = 1;\ny;\nfinal int B = 2;\n", "0-16/1 19-36/1"},
        // Two declarations on one line: the second record drops nothing.
        {"final int A = 1; final int B = 2;\nfinal int C = 3;\n", "0-33/1"},
        // The last line without a line feed: the second record drops the empty TK_END.
        {"x;\nfinal int A = 1; final int B = 2;", "2-36/2"},
    };
    for (const DropCase& c : cases) EXPECT_EQ(drops_of(c.text), c.ranges) << c.text;
}

// A collected record's line is found from its ";", wherever blanks and comments put
// that: the drop is still the token that first ends on the ";"'s line. Records put in
// the table by hand after collected ones are found by counting lines, as before.
TEST(FindDrops, LineOfTheSemicolonWhereverItStands) {
    const DropCase cases[] = {
        {"x;\nfinal int A = 1 /*\n*/ ;\ny\n", "21-26/1"},
        {"x;\nfinal int A =\n  1\n;\nfinal int B = 2 // c\n;\n", "20-22/1 43-45/1"},
    };
    for (const DropCase& c : cases) EXPECT_EQ(drops_of(c.text), c.ranges) << c.text;
    const std::string text = "a\nfinal int A = 1;\nb\nfinal int B = 2;\nc\n";
    EXPECT_EQ(drops_of(text, {5}), "1-18/1 20-39/2");
    EXPECT_EQ(drops_of(text, {2}), "1-18/1 20-37/1");
    EXPECT_EQ(drops_of("final int A = 1;\n\n\nb;\n", {3}), "0-16/1");
    EXPECT_EQ(drops_of("final int A = 1;\n\n\nb;\n", {4}), "0-21/2");
}

// A record put in the table by hand may name any line, a blank one too: the drop is
// the token that first ends on that line, and there is none on a blank line.
TEST(FindDrops, RecordsOfBlankLinesDropNothing) {
    EXPECT_EQ(drops_of("a\n\nb\n", {1, 2, 3}), "0-1/1");
    EXPECT_EQ(drops_of("a\n  \nb\n", {1, 2, 3}), "0-1/1");
    EXPECT_EQ(drops_of("a\nb\n\n", {1, 2, 3}), "0-3/2");
    EXPECT_EQ(drops_of("a\n b", {1, 2}), "0-4/2");
}

}  // namespace
}  // namespace tovrin
