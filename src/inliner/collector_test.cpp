/*
 * Runs small Java texts through the collection pass alone and compares the resulting table with
 * the expected names, value texts and lines. A table of cases feeds one parameterized test, whose
 * helper also reads the same text with a slower reference walk, so a mistake in the skipping or
 * quick paths shows up even where the expected list is wrong too. A last test works on the record
 * table by itself, with plain ints, since the collector relies on it to reserve and shrink without
 * losing records.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inliner/constant_inliner.h"
#include "support/reference.h"

namespace tovrin {
namespace {

using reference::Record;

// Collects the records of `text`, checking on the way that the token-by-token walk
// finds the same.
std::vector<Record> collect(const std::string& text) {
    // The inliner keeps this pointer without copying the text, so `text` has to live as long as
    // `inliner` does; the caller's string outlasts the call.
    ConstantInliner inliner(text.c_str(), TraceSink::discard());
    inliner.collect_constants();
    std::vector<Record> records = reference::records_of(inliner.defs);
    // A non-fatal check: on a mismatch the records are still returned, so the caller's own
    // comparison is reported as well.
    EXPECT_EQ(records, reference::collect_stepwise(text.c_str())) << "the two walks disagree";
    return records;
}

// Places `line` on line `n` of a text.
std::string on_line(int n, const std::string& line) {
    return std::string(n - 1, '\n') + line + "\n";
}

// `records` is in the order of the semicolons, and is empty where nothing may be collected.
struct CollectCase {
    std::string text;
    std::vector<Record> records;
};

// Found by GoogleTest through the argument's namespace, so it has to stay in the same one as
// CollectCase. It keeps the 600-byte cases short in test listings; a text under 40 bytes is shown
// whole.
void PrintTo(const CollectCase& c, std::ostream* os) {
    *os << c.text.substr(0, 40);
}

class CollectTable : public ::testing::TestWithParam<CollectCase> {};

TEST_P(CollectTable, AppendsTheseRecords) {
    // Comparing whole vectors also catches extra, missing or reordered records. The full text goes
    // in the message because PrintTo cuts it.
    EXPECT_EQ(collect(GetParam().text), GetParam().records) << GetParam().text;
}

// Some results follow from how tokens are used up. In "final int A final int B = 1;" the
// look-ahead after A consumes the second "final", so B has only "int" before it. "1L" is the
// number 1 and then a word, which is no ";", while "0x10L" is one hex token and is kept whole.
// Likewise "1final" splits after the 1, but "0x1final" is a single token and hides its keyword.
// The declaration inside a string is recorded, as the collector does not track literals.
INSTANTIATE_TEST_SUITE_P(
    Collector, CollectTable,
    ::testing::Values(
        CollectCase{on_line(3, "private static final int MAX = 10;"), {{"MAX", "10", 3}}},
        CollectCase{on_line(7, "static final int A =") + "5;\n", {{"A", "5", 8}}},
        CollectCase{on_line(12, "final int X = 0x10 ;"), {{"X", "0x10", 12}}},
        CollectCase{on_line(2, "int final static public Y = 7;"), {{"Y", "7", 2}}},
        CollectCase{on_line(4, "public final int W = 3;"), {{"W", "3", 4}}},
        CollectCase{"static int Z = 4;", {}}, CollectCase{"final long L = 4;", {}},
        CollectCase{"private final transient int T = 1;", {}},
        CollectCase{on_line(6, "private transient final int T = 1;"), {{"T", "1", 6}}},
        CollectCase{
            "final int A = -1; final int A = 1L; final int A = 1.5; final int A = 'a';\n"
            "final int A = (5); final int A = 2 * K; final int A = 1_000; final int A = 0X1F;",
            {}},
        CollectCase{on_line(5, "final int HEX = 0x1F;"), {{"HEX", "0x1F", 5}}},
        CollectCase{on_line(5, "final int D = 0x10L;"), {{"D", "0x10L", 5}}},
        CollectCase{on_line(5, "final int E = 007;"), {{"E", "007", 5}}},
        CollectCase{"final int F; final int G, H = 2;", {}}, CollectCase{"final int A = B;", {}},
        CollectCase{"final int A final int B = 1;", {}}, CollectCase{"final int int = 5;", {}},
        CollectCase{"Final int A = 1; final INT B = 2; final integer C = 3; final int_ D = 4;", {}},
        CollectCase{on_line(2, "final int A = 1;") + "\n\nfinal int A = 2;\n",
                    {{"A", "1", 2}, {"A", "2", 5}}},
        CollectCase{on_line(9, "final int P = 1; final int Q = 2;"),
                    {{"P", "1", 9}, {"Q", "2", 9}}},
        CollectCase{"// final int A = 1;\n/* final int A = 1; */", {}},
        CollectCase{on_line(4, "final // note") + "int R = 3;\n", {{"R", "3", 5}}},
        CollectCase{on_line(8, "final int S /* note */ = 4;"), {{"S", "4", 8}}},
        CollectCase{"/* first\nsecond */ final int B = 2;", {{"B", "2", 2}}},
        CollectCase{on_line(20, "for (final int i = 0; i < n; i++)"), {{"i", "0", 20}}},
        CollectCase{on_line(11, "String s = \"final int Q = 1;\";"), {{"Q", "1", 11}}},
        CollectCase{"void f(final int x)", {}}, CollectCase{"final int A = 5", {}},
        CollectCase{"", {}},
        CollectCase{"1final int A = 1; 0x1final int B = 2; xfinal int C = 3;", {{"A", "1", 1}}},
        CollectCase{"a/b final int A = 1; /*/ final int B = 2; */ int final C = 3;",
                    {{"A", "1", 1}, {"B", "2", 1}, {"C", "3", 1}}},
        CollectCase{std::string(70, 'z') + " final\n" + std::string(80, ' ') + "int D = 4;",
                    {{"D", "4", 2}}},
        CollectCase{"class A { int x = 1; }", {}},
        // Declarations one after another, with what may stand between them.
        CollectCase{
            "final int A = 1;\n\n  public static final int B = 2;\n /* c\n */ final int C = 3;",
            {{"A", "1", 1}, {"B", "2", 3}, {"C", "3", 5}}},
        CollectCase{"final int A = 1;\nfinal\nint\nB\n=\n2\n;\nint final C = 3;",
                    {{"A", "1", 1}, {"B", "2", 7}, {"C", "3", 8}}},
        CollectCase{"final int A = 1; int x; final int B = 2; final String s; final int C = 3;",
                    {{"A", "1", 1}, {"B", "2", 1}, {"C", "3", 1}}},
        CollectCase{"final int A = 1;\nfinal int B = 1L;\nfinal int C = 0x1F;\nfinal int\n"
                    "// x\nD = 4;\nstatic final int E = 5;",
                    {{"A", "1", 1}, {"C", "0x1F", 3}, {"D", "4", 6}, {"E", "5", 7}}},
        CollectCase{"final int A = 1; finally final int B = 2;\nprint final int C = 3; 1int D = 4;",
                    {{"A", "1", 1}, {"B", "2", 1}, {"C", "3", 2}}},
        // No record from a piece of an over-long token: the last piece of each run
        // would match the pattern if it were a whole token.
        CollectCase{"final int " + std::string(600, 'N') + " = 1;", {}},
        CollectCase{"final int N = " + std::string(600, '7') + ";", {}},
        CollectCase{std::string(511, 'x') + "final int M = 2;", {}},
        CollectCase{"final int " + std::string(511, 'K') + " = 0x" + std::string(509, 'f') + ";",
                    {{std::string(511, 'K'), "0x" + std::string(509, 'f'), 1}}}));

// The collector makes the table large at once and gives back the rest afterwards; the
// records stay through both, and the table grows again when it must.
TEST(RecordTable, KeepsItsRecordsThroughReservingAndShrinking) {
    RecordTable<int> table;
    for (int i = 0; i < 100; ++i) table.push_back(i);
    // Less than the 100 records already held, so this request must not cut the table down.
    table.try_reserve(50);
    table.try_reserve(100000);
    table.shrink_to_fit();
    // Goes on past the shrunken table, so growth has to work again after spare room was given
    // back.
    for (int i = 100; i < 1000; ++i) table.push_back(i);
    // Fatal, so the loop below never indexes past the end of a short table.
    ASSERT_EQ(table.size(), 1000u);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(table[static_cast<size_t>(i)], i);
}

}  // namespace
}  // namespace tovrin
