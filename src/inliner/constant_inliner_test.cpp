/*
 * Checks what the constant inliner writes: declarations of int constants vanish from the text and
 * the uses of their names become their values. Most tests go through `rewrite`, which compares the
 * engine with a reference before handing back the output, the count and the trace. The others
 * drive a `ConstantInliner` directly, because they need to touch its table before the run or
 * choose where the trace goes. Expected texts are written out literally or built from repeated
 * characters, so they do not depend on the engine under test.
 */
#include "inliner/constant_inliner.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/reference.h"

namespace tovrin {
namespace {

using Result = reference::EngineRun;

// Rewrites `text` with a trace, and checks on the way that the untraced rewrite, as
// one string and as spans, and the token-by-token reference come to the same.
Result rewrite(const std::string& text) {
    Result r;
    // EXPECT rather than ASSERT, since gtest allows a fatal assertion only in a function returning
    // void. A mismatch is recorded and the caller still gets `r`. Passing `c_str()` means that the
    // text ends at its first zero byte, which the ZeroByteEndsTheText row relies on.
    EXPECT_EQ(reference::check_engine(text.c_str(), r), "");
    return r;
}

// Trace lines for runs of tokens: {line, how many tokens}.
std::string trace_of(const std::vector<std::pair<int, int>>& runs) {
    std::string trace;
    for (const auto& run : runs) {
        for (int i = 0; i < run.second; ++i) trace += "lineno =" + std::to_string(run.first) + "\n";
    }
    return trace;
}

struct RewriteCase {
    // Becomes the last part of the gtest test name, so it must be unique in the table and hold
    // only letters, digits and underscores.
    const char* name;
    // A std::string rather than a C string, so that a row can hold a zero byte in the middle and
    // still keep what follows it.
    std::string input;
    std::string output;
    std::string trace;  // checked when not empty
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of
// `RewriteCase`. Without it a failure would print the raw bytes of the struct.
void PrintTo(const RewriteCase& c, std::ostream* os) {
    *os << c.name;
}

class RewriteTable : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(RewriteTable, GivesThisOutput) {
    const RewriteCase& c = GetParam();
    Result r = rewrite(c.input);
    EXPECT_EQ(r.output, c.output);
    // The count is one more than the characters written, so an empty output still counts 1.
    EXPECT_EQ(r.count, c.output.size() + 1);
    // Even the empty text gives one trace line, so an empty string is never a real expectation and
    // can mean "not checked".
    if (!c.trace.empty()) {
        EXPECT_EQ(r.trace, c.trace);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rewrite, RewriteTable,
    ::testing::Values(
        RewriteCase{"DeclarationInsideAClass",
                    "class Box {\n"
                    "    static final int SIZE = 16;\n"
                    "    int[] cells = new int[SIZE];\n"
                    "}\n",
                    "class Box {\n    int[] cells = new int[16];\n}\n",
                    trace_of({{1, 5}, {2, 1}, {3, 16}, {4, 2}, {5, 2}})},
        RewriteCase{"TwoDeclarationsEndingOnOneLineStopLaterDrops",
                    "static final int LO = 1; static final int HI = 2;\n"
                    "int x = LO + HI;\n"
                    "static final int STEP = 3;\n"
                    "int y = STEP;\n",
                    "\nint x = 1 + 2;\nstatic final int 3 = 3;\nint y = 3;\n",
                    trace_of({{1, 1}, {2, 13}, {3, 13}, {4, 9}, {5, 2}})},
        RewriteCase{"DeclarationOverTwoLinesLosesTheLineOfItsSemicolon",
                    "public static final int\n    LIMIT = 40;\nint n = LIMIT;\n",
                    "public static final int\nint n = 40;\n",
                    trace_of({{1, 7}, {2, 1}, {3, 9}, {4, 2}})},
        RewriteCase{"DeclarationWhoseNameEndsALineLosesTheLineOfItsSemicolon",
                    "public static final int LIMIT\n= 40;\nint n = LIMIT;\n",
                    "public static final int 40\nint n = 40;\n", ""},
        RewriteCase{"UsesBeforeInCommentsAndQualified",
                    "class K {\n"
                    "    int a = MAX; // MAX is the cap\n"
                    "    int b = K.MAX;\n"
                    "    private final static int MAX = 0x10;\n"
                    "}\n",
                    "class K {\n    int a = 0x10; // 0x10 is the cap\n    int b = K.MAX;\n}\n",
                    trace_of({{1, 5}, {2, 20}, {3, 9}, {4, 1}, {5, 2}, {6, 2}})},
        RewriteCase{"LastLineWithTwoDeclarationsAndNoLineFeed",
                    "int x = K;\nfinal int K = 5; final int J = 6;", "int x = 5;",
                    trace_of({{1, 8}, {2, 3}})},
        RewriteCase{"Empty", "", "", trace_of({{1, 1}})},
        RewriteCase{"NoDeclarations", "int a = 1;\n", "int a = 1;\n", trace_of({{1, 8}, {2, 2}})},
        RewriteCase{"NoFinalLineFeed", "final int A = 1;\nint b = A;", "\nint b = 1;", ""},
        RewriteCase{"DeclarationOnLineOne", "final int A = 1;\nx = A;\n", "\nx = 1;\n", ""},
        RewriteCase{"SingleDeclarationNoLineFeed", "final int A = 1;", "", trace_of({{1, 2}})},
        RewriteCase{"DeclarationOnLineThreeAfterEmptyLines", "\n\nfinal int A = 1;", "",
                    trace_of({{3, 2}})},
        RewriteCase{"BlanksBeforeVanish", "a;   \n\n  \t\n   final int A = 1;\nb = A;\n",
                    "a;\nb = 1;\n", ""},
        RewriteCase{"OtherCodeOnTheLineVanishes", "x();  final int A = 1; y(); // gone\nA\n",
                    "\n1\n", ""},
        RewriteCase{"ConsecutiveDeclarations",
                    "class C {\n  final int A = 1;\n  final int B = 2;\n  final int D = 3;\n  f(A, "
                    "B, D);\n}\n",
                    "class C {\n  f(1, 2, 3);\n}\n", ""},
        RewriteCase{"CarriageReturnLineFeed", "class C {\r\n  final int A = 1;\r\n  g(A);\r\n}\r\n",
                    "class C {\n  g(1);\r\n}\r\n", ""},
        RewriteCase{"DuplicateNameFirstValueWins", "final int A = 1;\nfinal int A = 2;\nA\n",
                    "\n1\n", ""},
        RewriteCase{"CommentsAndStringsAreReplacedPartsAreNot",
                    "final int N = 9;\n/* N */ s = \"N\"; K.N N_x xN N.y N(N)\n",
                    "\n/* 9 */ s = \"9\"; K.N N_x xN N.y 9(9)\n", ""},
        RewriteCase{"NamesAfterDigitsButNotInHexNumbers",
                    "final int x1 = 5;\n12x1 0x1 00x1 0x1x1 x1\n", "\n125 0x1 005 0x1x1 5\n", ""},
        RewriteCase{
            "DropAfterALongBlankRun",
            "a;" + std::string(700, ' ') + "\n" + std::string(600, '\t') + "final int A = 1;\nA\n",
            "a;" + std::string(511, ' ') + "\n1\n", ""},
        RewriteCase{"DropWhereTheLineFeedOpensALaterPiece",
                    "a;" + std::string(1022, ' ') + "\n  final int A = 1;\nA\n",
                    "a;" + std::string(1022, ' ') + "\n1\n", ""},
        RewriteCase{"NamesAcrossBlockBoundaries",
                    "final int LONG_CONSTANT_NAME = 7;\n" + std::string(60, 'x') +
                        " LONG_CONSTANT_NAME " + std::string(100, 'y') + " LONG_CONSTANT_NAME;",
                    "\n" + std::string(60, 'x') + " 7 " + std::string(100, 'y') + " 7;", ""},
        // A name that fills the last 64 bytes of what is kept, before a dropped line
        // and at the end of the text.
        RewriteCase{"NameFillingTheLastBlockBeforeADrop",
                    "final int " + std::string(118, 'N') + "\n = 5;\n" + std::string(118, 'N'),
                    "final int 5\n5", ""},
        RewriteCase{"NameFillingTheLastBlockOfTheText",
                    "final int " + std::string(127, 'N') + " = 5;\n" + std::string(127, 'N'), "\n5",
                    ""},
        RewriteCase{"NoDropForALineAlreadyLeft",
                    "final int A = 1; final int B = 2;\nfinal int C = 3;\nA B C\n",
                    "\nfinal int 3 = 3;\n1 2 3\n", ""},
        RewriteCase{"HexValueStaysAsWritten", "final int H = 0x1F;\nh = H;", "\nh = 0x1F;", ""},
        RewriteCase{"ZeroByteEndsTheText",
                    "final int A = 1;\nA" + std::string(1, '\0') + "A;\nfinal int B = 2;\nB\n",
                    "\n1", trace_of({{1, 1}, {2, 3}})}),
    [](const ::testing::TestParamInfo<RewriteCase>& info) { return std::string(info.param.name); });

// The input is 25 + 200,000 characters and the output 1 + 1,000,000, about five times as many, so
// an output buffer sized from the input alone has to grow during the run.
TEST(Rewrite, OutputGrowsPastTwiceTheInput) {
    std::string text = "final int A = 123456789;\n";
    for (int i = 0; i < 100000; ++i) text += "A+";
    Result r = rewrite(text);
    std::string expected = "\n";
    for (int i = 0; i < 100000; ++i) expected += "123456789+";
    EXPECT_EQ(r.output, expected);
    EXPECT_EQ(r.count, expected.size() + 1);
}

// The table is the inliner's own field: a record put there before the run is dropped
// and replaced like a collected one, by the untraced rewrite as well.
TEST(Rewrite, RecordPutInTheTableBeforeTheRunCountsLikeACollectedOne) {
    const std::string text = "int a = K;\nint K = 1;\nfinal int B = 2;\nB + K\n";
    // Builds a new inliner for each call, because a run adds the collected constants to the table
    // and a second run must start with the planted record alone.
    auto rewrite_with_record = [&](TraceSink trace) {
        ConstantInliner inliner(text.c_str(), trace);
        inliner.defs.push_back(ConstantDef{"K", 2, "7"});
        std::string output;
        inliner.run(output);
        return output;
    };
    std::string trace;
    EXPECT_EQ(rewrite_with_record(TraceSink::to_string(&trace)), "int a = 7;\n2 + 7\n");
    EXPECT_EQ(rewrite_with_record(TraceSink::discard()), "int a = 7;\n2 + 7\n");
}

// A caller that collects first, to see the table, gets the same rewrite: the table is
// not filled twice.
TEST(Rewrite, CollectingBeforeTheRunCollectsOnce) {
    const std::string text = "final int A = 1;\nfinal int B = 2;\nA + B\n";
    ConstantInliner inliner(text.c_str(), TraceSink::discard());
    inliner.collect_constants();
    // Fatal, unlike the checks below: if the first collection went wrong, the comparison after the
    // run would say nothing about collecting twice.
    ASSERT_EQ(inliner.defs.size(), 2u);
    std::string output;
    inliner.run(output);
    EXPECT_EQ(inliner.defs.size(), 2u);
    EXPECT_EQ(output, rewrite(text).output);
    EXPECT_EQ(output, "\n1 + 2\n");
}

TEST(Rewrite, PiecesOfAnOverLongIdentifierAreNeverReplaced) {
    // 511 is the longest name a record can hold, so one more character forces the identifier to be
    // split.
    const std::string a511(511, 'a');
    // "X" is the last piece of a 512-character identifier; the 511 a's are a whole
    // name elsewhere, and the first piece of the long one.
    const std::string text =
        "final int " + a511 + " = 1;\nfinal int X = 2;\n" + a511 + "X " + a511 + " X\n";
    Result r = rewrite(text);
    // Both pieces of the long identifier are declared names, so replacing piece by piece would
    // turn it into "12". It must stay whole, while the same names standing alone become 1 and 2.
    EXPECT_EQ(r.output, "\n" + a511 + "X 1 2\n");
}

// Names of lengths around the 64-byte blocks, ending at every offset of two blocks,
// both where the text ends and just before a dropped line (which takes the line feed
// before it along).
TEST(Rewrite, NamesEndingAtEveryOffsetAroundBlocks) {
    // Each length sits at or next to a multiple of 64, apart from the short 1 and 2, and all stay
    // below the 511 limit, so each name is one token.
    for (size_t length : {1, 2, 63, 64, 65, 127, 128, 129}) {
        const std::string name(length, 'N');
        const std::string head = "final int " + name + " = 5;\n";
        // 130 paddings move the end of the name through two full blocks and two characters more,
        // whatever offset the declaration line gives it.
        for (size_t pad = 0; pad < 130; ++pad) {
            const std::string use = std::string(pad, ' ') + name;
            const std::string expected = "\n" + std::string(pad, ' ') + "5";
            // Both tails share one expected text: the second adds a line that is dropped together
            // with the line feed before it, leaving the name's value last in either case.
            for (const char* tail : {"", "\nfinal int B = 1;"}) {
                EXPECT_EQ(rewrite(head + use + tail).output, expected)
                    << length << " " << pad << " " << tail;
            }
        }
    }
}

TEST(Rewrite, DiscardedTraceLeavesTheResultAlone) {
    const std::string text = "class A {\n  static final int B = 3;\n  int c = B * B;\n}\n";
    std::string quiet;
    ConstantInliner inliner(text.c_str(), TraceSink::discard());
    // This call also fills `quiet`, so it must come before the comparison of the texts.
    EXPECT_EQ(inliner.run(quiet), rewrite(text).count);
    EXPECT_EQ(quiet, rewrite(text).output);
}

TEST(Rewrite, TraceThroughAFailedWriterLeavesTheResultAlone) {
    const std::string text = "final int B = 3;\nint c = B;\n";
    int calls = 0;
    // The lambda captures nothing and gets its counter through the context pointer, so the inner
    // `calls` is the address of the outer one. That variable must live until the run is over.
    const TraceWriter failing = [](void* calls, const char*, size_t) {
        ++*static_cast<int*>(calls);
        return false;
    };
    std::string output;
    ConstantInliner inliner(text.c_str(), TraceSink::to_writer(failing, &calls));
    // The output is 12 characters, two line feeds and the ten of "int c = 3;", and the count is
    // one more.
    EXPECT_EQ(inliner.run(output), 13u);
    EXPECT_EQ(output, "\nint c = 3;\n");
    EXPECT_EQ(calls, 1) << "lines after the failure are dropped, not written";
}

}  // namespace
}  // namespace tovrin
