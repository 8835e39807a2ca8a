#include "scanner/scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "scanner/byte_class.h"
#include "scanner/compiler.h"
#include "scanner/text_search.h"

namespace tovrin {
namespace {

struct Token {
    int kind;
    std::string text;
    bool operator==(const Token& o) const { return kind == o.kind && text == o.text; }
};

// gtest finds this by argument-dependent lookup and uses it to show tokens when a comparison of
// token lists fails, so it must stay in the namespace of Token.
std::ostream& operator<<(std::ostream& os, const Token& t) {
    return os << "{" << t.kind << ", \"" << t.text << "\"}";
}

// The tokens `scanner` gives from where it stands up to and including the first TK_END.
std::vector<Token> tokens_of(Scanner& scanner) {
    std::vector<Token> tokens;
    char buffer[TOKEN_TEXT_SIZE];
    for (;;) {
        int kind = scanner.next_token(buffer);
        // The text is copied into the token's own string here, because the next call overwrites
        // the buffer.
        tokens.push_back({kind, buffer});
        // The end token is stored before the loop stops, so expected lists must finish with END,
        // and a scan that ends too early shows up as a difference.
        if (kind == TK_END) break;
    }
    return tokens;
}

// Scans `text` in `mode` up to and including the first TK_END.
std::vector<Token> scan_all(const std::string& text, ScanMode mode,
                            int64_t* last_lineno = nullptr) {
    // The scanner keeps a pointer into `text` and does not copy it, so `text` must outlive the
    // scanner; the returned tokens own their strings and may outlive both.
    Scanner scanner(text.c_str());
    scanner.set_mode(mode);
    std::vector<Token> tokens = tokens_of(scanner);
    // Read after TK_END, so that line feeds in trailing blanks and comments are counted too.
    if (last_lineno != nullptr) *last_lineno = scanner.lineno;
    return tokens;
}

const Token END{TK_END, ""};
Token id(const char* t) {
    return {TK_IDENT, t};
}
Token num(const char* t) {
    return {TK_NUMBER, t};
}
Token sp(const char* t) {
    return {TK_SPACE, t};
}
Token other(const char* t) {
    return {TK_OTHER, t};
}
const Token PLUS{TK_PLUS, "+"}, MINUS{TK_MINUS, "-"}, STAR{TK_STAR, "*"}, SLASH{TK_SLASH, "/"};
const Token LPAREN{TK_LPAREN, "("}, RPAREN{TK_RPAREN, ")"}, ASSIGN{TK_ASSIGN, "="};
const Token SEMI{TK_SEMICOLON, ";"}, LINE{TK_LINE_COMMENT, "//"};
const Token OPEN{TK_BLOCK_OPEN, "/*"}, CLOSE{TK_BLOCK_CLOSE, "*/"};

struct ScanCase {
    // Also becomes the last part of the gtest test name, so it must be unique in the table and
    // hold only letters, digits and underscores.
    const char* name;
    ScanMode mode;
    std::string text;
    std::vector<Token> tokens;  // TK_END included
    int64_t lineno;             // after TK_END
};

// Keeps gtest's description of the parameter down to the case name instead of the contents of the
// whole struct.
void PrintTo(const ScanCase& c, std::ostream* os) {
    *os << c.name;
}

class ScanTable : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanTable, YieldsTokensAndLineCount) {
    const ScanCase& c = GetParam();
    int64_t lineno = 0;
    // EXPECT rather than ASSERT, so that the line number is still compared when the tokens differ.
    EXPECT_EQ(scan_all(c.text, c.mode, &lineno), c.tokens);
    EXPECT_EQ(lineno, c.lineno);
}

const char* const DECL = "static final int A = 0x1F;";
// A dot is an identifier character but not a digit: "a.b" is one token, while "1.5e3" falls apart
// into the number "1" and the identifier ".5e3". The final line feed brings the last line number
// to 2.
const char* const CALL = "x = a.b(-1.5e3); // done\n";

INSTANTIATE_TEST_SUITE_P(
    Scanner, ScanTable,
    ::testing::Values(
        ScanCase{"DeclSkip",
                 MODE_SKIP_COMMENTS,
                 DECL,
                 {id("static"), id("final"), id("int"), id("A"), ASSIGN, num("0x1F"), SEMI, END},
                 1},
        ScanCase{"DeclMark",
                 MODE_MARK_COMMENTS,
                 DECL,
                 {id("static"), id("final"), id("int"), id("A"), ASSIGN, num("0x1F"), SEMI, END},
                 1},
        ScanCase{"DeclRaw",
                 MODE_RAW,
                 DECL,
                 {id("static"), sp(" "), id("final"), sp(" "), id("int"), sp(" "), id("A"), sp(" "),
                  ASSIGN, sp(" "), num("0x1F"), SEMI, END},
                 1},
        ScanCase{
            "CallSkip",
            MODE_SKIP_COMMENTS,
            CALL,
            {id("x"), ASSIGN, id("a.b"), LPAREN, MINUS, num("1"), id(".5e3"), RPAREN, SEMI, END},
            2},
        ScanCase{"CallMark",
                 MODE_MARK_COMMENTS,
                 CALL,
                 {id("x"), ASSIGN, id("a.b"), LPAREN, MINUS, num("1"), id(".5e3"), RPAREN, SEMI,
                  LINE, id("done"), END},
                 2},
        ScanCase{"CallRaw",
                 MODE_RAW,
                 CALL,
                 {id("x"), sp(" "), ASSIGN, sp(" "), id("a.b"), LPAREN, MINUS, num("1"), id(".5e3"),
                  RPAREN, SEMI, sp(" "), SLASH, SLASH, sp(" "), id("done"), sp("\n"), END},
                 2},
        ScanCase{"CommentBetweenSkip",
                 MODE_SKIP_COMMENTS,
                 "final /* note */ int B = 2;",
                 {id("final"), id("int"), id("B"), ASSIGN, num("2"), SEMI, END},
                 1},
        ScanCase{
            "CommentBetweenMark",
            MODE_MARK_COMMENTS,
            "final /* note */ int B = 2;",
            {id("final"), OPEN, id("note"), CLOSE, id("int"), id("B"), ASSIGN, num("2"), SEMI, END},
            1},
        ScanCase{"SlashStarSlashIsAComment",
                 MODE_SKIP_COMMENTS,
                 "/*/x */ y",
                 {id("x"), STAR, SLASH, id("y"), END},
                 1},
        ScanCase{"CommentOpenedInString",
                 MODE_SKIP_COMMENTS,
                 "s = \"a/*b\"; final int K = 3; /* end */ int M = 4;",
                 {id("s"), ASSIGN, other("\""), id("a"), id("int"), id("M"), ASSIGN, num("4"), SEMI,
                  END},
                 1},
        ScanCase{"EmptySkip", MODE_SKIP_COMMENTS, "", {END}, 1},
        ScanCase{"EmptyMark", MODE_MARK_COMMENTS, "", {END}, 1},
        ScanCase{"EmptyRaw", MODE_RAW, "", {END}, 1},
        ScanCase{"BlanksSkip", MODE_SKIP_COMMENTS, " \t\n\r\n ", {END}, 3},
        ScanCase{"BlanksMark", MODE_MARK_COMMENTS, " \t\n\r\n ", {END}, 3},
        ScanCase{"BlanksRaw", MODE_RAW, " \t\n\r\n ", {sp(" \t\n\r\n "), END}, 3},
        ScanCase{"FinalLineFeedSkip", MODE_SKIP_COMMENTS, "a;\n", {id("a"), SEMI, END}, 2},
        ScanCase{"LoneCarriageReturnEndsNoLine",
                 MODE_RAW,
                 "a\rb\r\nc",
                 {id("a"), sp("\r"), id("b"), sp("\r\n"), id("c"), END},
                 2},
        ScanCase{"EmptyBlockComment", MODE_SKIP_COMMENTS, "/**/", {END}, 1},
        ScanCase{"UnclosedBlockComment", MODE_SKIP_COMMENTS, "a /* b\nc\n", {id("a"), END}, 3},
        ScanCase{"LineCommentAtEnd", MODE_SKIP_COMMENTS, "a // tail", {id("a"), END}, 1},
        ScanCase{"LineCommentCountsItsLineFeed", MODE_SKIP_COMMENTS, "// c\nb", {id("b"), END}, 2},
        ScanCase{"StrayCloseSkip",
                 MODE_SKIP_COMMENTS,
                 "a */ b",
                 {id("a"), STAR, SLASH, id("b"), END},
                 1},
        ScanCase{"StrayCloseThenComment", MODE_SKIP_COMMENTS, "*//x\ny", {STAR, id("y"), END}, 2},
        ScanCase{"EmptyBlockMark", MODE_MARK_COMMENTS, "/**/", {OPEN, CLOSE, END}, 1},
        ScanCase{"TripleSlashMark", MODE_MARK_COMMENTS, "///x", {LINE, SLASH, id("x"), END}, 1},
        ScanCase{"StarsMark", MODE_MARK_COMMENTS, "***/", {STAR, STAR, CLOSE, END}, 1},
        ScanCase{
            "CommentsRaw",
            MODE_RAW,
            "//a\n/*b\n*/",
            {SLASH, SLASH, id("a"), sp("\n"), SLASH, STAR, id("b"), sp("\n"), STAR, SLASH, END},
            3},
        ScanCase{"UpperCaseXIsNoPrefix", MODE_SKIP_COMMENTS, "0X1F", {num("0"), id("X1F"), END}, 1},
        ScanCase{"BareHexPrefix", MODE_SKIP_COMMENTS, "0x", {num("0x"), END}, 1},
        ScanCase{"HexRunsOverLetters",
                 MODE_SKIP_COMMENTS,
                 "0xFFL 0x1.5p3",
                 {num("0xFFL"), num("0x1.5p3"), END},
                 1},
        ScanCase{"DoubleZeroHex", MODE_SKIP_COMMENTS, "00x1", {num("00"), id("x1"), END}, 1},
        ScanCase{"DecimalTakesDigitsOnly",
                 MODE_SKIP_COMMENTS,
                 "123L 1.5 1e10 1_000 -1",
                 {num("123"), id("L"), num("1"), id(".5"), num("1"), id("e10"), num("1"),
                  id("_000"), MINUS, num("1"), END},
                 1},
        ScanCase{"DotsAreIdentifierChars",
                 MODE_SKIP_COMMENTS,
                 "a.b.c ... _x",
                 {id("a.b.c"), id("..."), id("_x"), END},
                 1},
        ScanCase{"DollarIsOther", MODE_SKIP_COMMENTS, "$x", {other("$"), id("x"), END}, 1},
        ScanCase{"OperatorsEveryMode",
                 MODE_MARK_COMMENTS,
                 "+-()=;",
                 {PLUS, MINUS, LPAREN, RPAREN, ASSIGN, SEMI, END},
                 1},
        ScanCase{"Utf8IsTwoOtherTokens",
                 MODE_RAW,
                 "a\xC3\xA9z",
                 {id("a"), other("\xC3"), other("\xA9"), id("z"), END},
                 1},
        ScanCase{"FormFeedIsNoBlank", MODE_RAW, "a\fb", {id("a"), other("\f"), id("b"), END}, 1}),
    [](const ::testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.name); });

TEST(Scanner, RawTokensGiveBackTheTextWithLineCountsAlongTheWay) {
    // Each long run is made to exceed one token. The blanks after the closing quote number 5 +
    // 1200 + 1 = 1206 and come as 511, 511 and 184; the identifier of 1100 + 1 + 600 = 1701 bytes
    // comes as three pieces of 511 and one of 168; the hex number of 702 bytes comes as 511 and
    // 191.
    const std::string text =
        "class A { // c\r\n\t/* x\n */ int y = 0x1F + 007; \"s\xC3\xA9\"\n\n   " +
        std::string(1200, ' ') + "\n" + std::string(1100, 'q') + "9" + std::string(600, '7') +
        "\n0x" + std::string(700, 'f');
    Scanner scanner(text.c_str());
    scanner.set_mode(MODE_RAW);
    std::string joined;
    char buffer[TOKEN_TEXT_SIZE];
    while (scanner.next_token(buffer) != TK_END) {
        joined += buffer;
        int64_t feeds = 0;
        // The line feeds are recounted from the start after each token, so a wrong count is caught
        // at the token that caused it, even between two parts of a split blank run.
        for (const char* p = scanner.start; p != scanner.cursor; ++p) feeds += *p == '\n';
        ASSERT_EQ(scanner.lineno, feeds + 1);
        // 511 is MAX_TOKEN_LENGTH: with its terminating zero, such a text fills the buffer
        // exactly.
        ASSERT_LE(std::string(buffer).size(), size_t{511});
    }
    EXPECT_EQ(joined, text);
}

TEST(Scanner, KeepsReturningEndWithAnEmptyText) {
    const std::string text = "a  \n";
    for (ScanMode mode : {MODE_MARK_COMMENTS, MODE_SKIP_COMMENTS, MODE_RAW}) {
        Scanner scanner(text.c_str());
        scanner.set_mode(mode);
        char buffer[TOKEN_TEXT_SIZE];
        while (scanner.next_token(buffer) != TK_END) {
        }
        for (int i = 0; i < 3; ++i) {
            // Filling the buffer first shows that next_token writes the empty text itself at the
            // end, rather than leaving old contents that happen to be empty.
            std::memset(buffer, 'z', sizeof buffer);
            EXPECT_EQ(scanner.next_token(buffer), TK_END);
            EXPECT_STREQ(buffer, "");
            // Compares addresses: further calls must leave the cursor on the terminating zero,
            // since a step beyond it would read outside the text.
            EXPECT_EQ(scanner.cursor, text.c_str() + text.size());
            EXPECT_EQ(scanner.lineno, 2);
        }
    }
}

// A new scanner stands at the start of its text on line 1, no piece pending, and marks
// comments: its tokens are those of an explicit MODE_MARK_COMMENTS scan, line feeds
// counted from there.
TEST(Scanner, NewScannerMarksCommentsFromTheStartOfLineOne) {
    const char* text = "/* a */\nb // c\n";
    Scanner scanner(text);
    // EXPECT_EQ on two char pointers compares the addresses, not the characters, so this checks
    // that the scanner works on the caller's own text.
    EXPECT_EQ(scanner.start, text);
    EXPECT_EQ(scanner.cursor, text);
    EXPECT_EQ(scanner.lineno, 1);
    EXPECT_EQ(scanner.mode, MODE_MARK_COMMENTS);
    EXPECT_FALSE(scanner.piece());
    EXPECT_EQ(tokens_of(scanner),
              (std::vector<Token>{OPEN, id("a"), CLOSE, id("b"), LINE, id("c"), END}));
    EXPECT_EQ(scanner.lineno, 3);
}

TEST(Scanner, SkipLineStopsOnTheLineFeedOrTheEnd) {
    const char* text = "abc def\nxyz";
    Scanner scanner(text);
    scanner.set_mode(MODE_RAW);
    char buffer[TOKEN_TEXT_SIZE];
    scanner.next_token(buffer);
    scanner.skip_line();
    // The token "abc" left the cursor at 3; the line feed stands at index 7.
    EXPECT_EQ(scanner.cursor, text + 7);
    scanner.skip_line();  // already on the line feed
    EXPECT_EQ(scanner.cursor, text + 7);
    // Skipping stops in front of the line feed, so the line is not counted until the feed itself
    // is scanned as a blank, which the next token does.
    EXPECT_EQ(scanner.lineno, 1);
    EXPECT_EQ(scanner.next_token(buffer), TK_SPACE);
    EXPECT_STREQ(buffer, "\n");
    EXPECT_EQ(scanner.lineno, 2);
    scanner.skip_line();  // last line, no line feed
    // With no further line feed the cursor goes to the terminating zero: "xyz" starts at 8, so the
    // end is at 11.
    EXPECT_EQ(scanner.cursor, text + 11);
    EXPECT_EQ(scanner.lineno, 2);
    EXPECT_EQ(scanner.next_token(buffer), TK_END);
}

// The mode can change between any two tokens because the scanner reads no token ahead: after "a"
// the cursor still stands on the blanks, and the new mode decides what becomes of them and of the
// comment.
TEST(Scanner, SetModeGovernsTheVeryNextToken) {
    Scanner scanner("a   /* c */ b");
    scanner.set_mode(MODE_RAW);
    char buffer[TOKEN_TEXT_SIZE];
    EXPECT_EQ(scanner.next_token(buffer), TK_IDENT);
    scanner.set_mode(MODE_SKIP_COMMENTS);
    EXPECT_EQ(scanner.next_token(buffer), TK_IDENT);
    EXPECT_STREQ(buffer, "b");
}

TEST(Scanner, TokenOfExactly511CharactersIsWhole) {
    // 511 is the longest run that is still whole. advance_run uses up its limit, then looks at the
    // byte after the run; the zero there belongs to no class, so nothing is left pending and
    // piece() stays false.
    const std::string name(511, 'n');
    Scanner scanner(name.c_str());
    char buffer[TOKEN_TEXT_SIZE];
    EXPECT_EQ(scanner.next_token(buffer), TK_IDENT);
    EXPECT_EQ(std::string(buffer), name);
    // The last byte of the buffer holds the zero, so a token one byte longer would not fit.
    EXPECT_EQ(buffer[511], '\0');
    EXPECT_FALSE(scanner.piece());
    EXPECT_EQ(scanner.next_token(buffer), TK_END);
}

// What one call of next_token should give: the kind, the length of the text, and what piece() says
// afterwards.
struct Piece {
    int kind;
    size_t length;
    bool piece;
};

// Over-long runs come back in pieces of the run's own kind, whatever the byte that
// begins a later piece would start on its own.
TEST(Scanner, OverLongRunsComeBackInPiecesOfTheirOwnKind) {
    struct Case {
        std::string text;
        ScanMode mode;
        std::vector<Piece> pieces;
    };
    // The length limit includes the "0x" prefix: 2 + 509 digits fill the first piece. For 512
    // zeros and "x1", the second piece holds the last zero and stops at 'x', since a pending
    // decimal run takes digits and never tests for a hex prefix. The last piece of a run still
    // reports true, because a run was pending when it began. Blanks do not go through end_run, so
    // 600 of them give 511 and 89 with piece() false both times.
    const std::vector<Case> cases = {
        // An identifier whose second piece begins with digits, then "0x".
        {std::string(511, 'a') + "0x12 ",
         MODE_SKIP_COMMENTS,
         {{TK_IDENT, 511, true}, {TK_IDENT, 4, true}}},
        // A hex number whose second piece begins with a letter.
        {"0x" + std::string(509, '1') + "abc",
         MODE_SKIP_COMMENTS,
         {{TK_NUMBER, 511, true}, {TK_NUMBER, 3, true}}},
        // Decimal digits whose rest would otherwise read as "0x".
        {std::string(512, '0') + "x1",
         MODE_MARK_COMMENTS,
         {{TK_NUMBER, 511, true}, {TK_NUMBER, 1, true}, {TK_IDENT, 2, false}}},
        {std::string(1100, 'b'),
         MODE_RAW,
         {{TK_IDENT, 511, true}, {TK_IDENT, 511, true}, {TK_IDENT, 78, true}}},
        {std::string(600, ' '), MODE_RAW, {{TK_SPACE, 511, false}, {TK_SPACE, 89, false}}},
    };
    for (const Case& c : cases) {
        Scanner scanner(c.text.c_str());
        scanner.set_mode(c.mode);
        char buffer[TOKEN_TEXT_SIZE];
        for (const Piece& expected : c.pieces) {
            // The first 20 characters are enough to tell the cases apart in a failure message; the
            // full texts run to hundreds of bytes.
            EXPECT_EQ(scanner.next_token(buffer), expected.kind) << c.text.substr(0, 20);
            EXPECT_EQ(std::strlen(buffer), expected.length) << c.text.substr(0, 20);
            EXPECT_EQ(scanner.piece(), expected.piece) << c.text.substr(0, 20);
        }
        // The listed pieces must use up the whole text, so a piece too many is caught here.
        EXPECT_EQ(scanner.next_token(buffer), TK_END);
    }
}

TEST(Scanner, SkipLineEndsAPendingRun) {
    const std::string text = std::string(600, 'a') + "\n1";
    Scanner scanner(text.c_str());
    scanner.set_mode(MODE_RAW);
    char buffer[TOKEN_TEXT_SIZE];
    EXPECT_EQ(scanner.next_token(buffer), TK_IDENT);
    // 89 letters of the identifier are still due at this point. If skip_line left the run pending,
    // the next call would go on with it on the line feed and return an empty TK_IDENT instead of
    // the blank.
    scanner.skip_line();
    EXPECT_EQ(scanner.next_token(buffer), TK_SPACE);
    EXPECT_EQ(scanner.next_token(buffer), TK_NUMBER);
    EXPECT_FALSE(scanner.piece());
}

// The kernels a build for this processor architecture has, each with whether this
// processor runs it: the table the kernel tests below run over. A kernel that the
// processor runs must be offered by block_classifiers(); one that it lacks is skipped.
struct KernelCase {
    // Must be spelled as in BlockClassifier::name, since SetUp matches the two by text.
    const char* name;
    bool processor_has;
};

std::ostream& operator<<(std::ostream& os, const KernelCase& k) {
    return os << k.name;
}

std::vector<KernelCase> kernels_of_this_architecture() {
    std::vector<KernelCase> kernels{{"scalar", true}};
#if defined(__x86_64__)
    // Listed by architecture, not by the __SSE2__ macro that the kernel's own source tests, so an
    // x86-64 build that left the kernel out would fail in SetUp instead of passing unnoticed.
    kernels.push_back({"sse2", true});
#endif
#if defined(TOVRIN_HAS_AVX2_TARGET)
    // The macro says what the build can contain and the call says what this processor can run; the
    // two together tell a missing kernel from one to be skipped.
    kernels.push_back({"avx2", cpu_has_avx2()});
#endif
#if defined(TOVRIN_HAS_AVX512_TARGET)
    kernels.push_back({"avx512", cpu_has_avx512()});
#endif
#if defined(__aarch64__)
    kernels.push_back({"neon", true});
#endif
    return kernels;
}

class BlockKernel : public testing::TestWithParam<KernelCase> {
protected:
    void SetUp() override {
        for (const BlockClassifier& offered : block_classifiers()) {
            // Copied, because the vector returned by block_classifiers() is gone after the loop.
            if (std::strcmp(offered.name, GetParam().name) == 0) kernel_ = offered;
        }
        if (kernel_.name != nullptr) return;
        // A fatal failure or a skip in SetUp keeps gtest from running the test body, which would
        // otherwise call through the empty kernel_.
        ASSERT_FALSE(GetParam().processor_has) << "the processor has it, and it is not offered";
        GTEST_SKIP() << "this processor lacks the " << GetParam().name << " kernel";
    }
    // Value-initialised, so that its name is null until SetUp finds a match; gtest builds a new
    // fixture for each test, so no kernel carries over from an earlier one.
    BlockClassifier kernel_{};
};

INSTANTIATE_TEST_SUITE_P(Kernels, BlockKernel, testing::ValuesIn(kernels_of_this_architecture()),
                         [](const testing::TestParamInfo<KernelCase>& info) {
                             // Puts the kernel's name into the test name in place of an index, so
                             // that a failure or a skip says which kernel it concerns.
                             return std::string(info.param.name);
                         });

// The kernel marks exactly the bytes that the byte classes give, for every byte value in
// every position, and the keyword openings that a plain comparison finds, also those
// that go on past the block's 64 bytes.
TEST_P(BlockKernel, AgreesWithTheByteClasses) {
    std::vector<std::string> blocks;
    for (int start = 0; start < 256; start += 64) {
        std::string block;
        for (int i = 0; i < 64; ++i) block += static_cast<char>(start + i);
        // Two bytes are added after the 64 because the collector compares three bytes from each
        // position and so reads up to byte 65.
        blocks.push_back(block + "nt");
        std::reverse(block.begin(), block.end());
        blocks.push_back(block + "in");
    }
    // "iint" and "print/" hold "int" inside a longer word, which must be marked, as word
    // boundaries play no part; "inT" must not be, as case counts.
    std::string java = "final int X=0x1F; // a/b *c* _d.e 9z fin inT iint f ii print/\n{}";
    // Fixes the length at 62 so that the words added next cross the end of the block. "final" puts
    // 'f' at 62 and 'n' at 64, so bit 62 must be set; " int" puts 'i' at 63 and 't' at 65, so bit
    // 63 must be set.
    java.resize(62, ' ');
    blocks.push_back(java + "final");
    blocks.push_back(java + " int");
    for (const std::string& block : blocks) {
        // Guards the reads of the kernel under test: a shorter string would let the collector run
        // past its end. The shortest block built above has 66 bytes.
        ASSERT_GE(block.size(), COLLECTOR_BLOCK_READS);
        uint64_t ident = 0, digit = 0, slash = 0, keyword = 0;
        for (size_t i = 0; i < 64; ++i) {
            const char c = block[i];
            const uint64_t bit = uint64_t{1} << i;
            if (is_ident_char(c)) ident |= bit;
            if (is_digit(c)) digit |= bit;
            if (c == '/') slash |= bit;
            if (block.compare(i, 3, "fin") == 0 || block.compare(i, 3, "int") == 0) {
                keyword |= bit;
            }
        }
        const NameMasks names = kernel_.names(block.data());
        EXPECT_EQ(names.ident, ident);
        EXPECT_EQ(names.digit, digit);
        const CollectorMasks collector = kernel_.collector(block.data());
        EXPECT_EQ(collector.slash, slash);
        EXPECT_EQ(collector.keyword, keyword);
    }
}

// The kernel marks exactly the members of a set, for every byte value in every
// position: bytes from 128 up are never members, whatever was added. The sse2 kernel,
// which cannot look a set up, marks every byte instead.
TEST_P(BlockKernel, MarksTheBytesOfASet) {
    std::vector<std::string> blocks;
    for (int start = 0; start < 256; start += 64) {
        std::string block;
        for (int i = 0; i < 64; ++i) block += static_cast<char>(start + i);
        // No tail is added here, so openers has to manage with the 64 bytes of the block.
        blocks.push_back(block);
        std::reverse(block.begin(), block.end());
        blocks.push_back(block);
    }
    std::string every_byte;
    // Starts at 1, which leaves zero as the one ASCII byte outside the set: the first block must
    // then have every bit set but that of its zero byte.
    for (int c = 1; c < 256; ++c) every_byte += static_cast<char>(c);
    // The values 0x01 and 0x10 have their four-bit halves swapped, so a kernel that took the row
    // from the high half and the bit from the low one would go wrong on a set holding just one of
    // them. The set of 0x80 and 0xff must stay without members.
    const std::string sets[] = {"",         "_",       ".", "aAzZ", "Mbc_.", "\x7f\x01\x10 ",
                                "\x80\xff", every_byte};
    for (const std::string& members : sets) {
        AsciiSet set;
        for (const char c : members) set.add(c);
        for (const std::string& block : blocks) {
            uint64_t expected = 0;
            for (size_t i = 0; i < 64; ++i) {
                // char may be signed, and 0x80 would then be negative and pass the test for being
                // below 128.
                const auto c = static_cast<unsigned char>(block[i]);
                const bool member = c < 128 && members.find(block[i]) != std::string::npos;
                EXPECT_EQ(set.has(block[i]), member) << int{c};
                if (member) expected |= uint64_t{1} << i;
            }
            if (std::strcmp(kernel_.name, "sse2") == 0) expected = ~uint64_t{0};
            EXPECT_EQ(kernel_.openers(block.data(), set), expected) << members;
        }
    }
}

// Counting and finding line feeds agree with a plain count for every length around
// the widths the searches work in (16, 32 and 64 bytes, batches of 255 of them) and at
// every alignment of the start, in a text of scattered line feeds and in one of
// nothing else, where every counter of a batch fills up: `check` is called with each
// such stretch.
template <class Check>
void for_each_stretch(Check check) {
    std::string scattered;
    // 7919 leaves 2 when divided by 13, so the product is a multiple of 13 exactly when i is: the
    // line feeds stand at 0, 13, 26 and so on. As 13 shares no factor with the vector widths, they
    // fall in changing lanes. The largest product, about 158 million, fits an int.
    for (int i = 0; i < 20000; ++i) scattered += (i * 7919 % 13 == 0) ? '\n' : 'a';
    for (const std::string& text : {scattered, std::string(20000, '\n')}) {
        for (size_t offset = 0; offset < 32; ++offset) {
            // 4080, 8160 and 16320 are 255 vectors of 16, 32 and 64 bytes, the largest batch
            // before a byte counter would overflow; the lengths just above them force a second
            // batch or a tail. The longest stretch ends at 31 + 19900 = 19931, inside the 20000
            // bytes.
            for (size_t length :
                 {0,    1,    15,   16,   17,   31,    32,    33,    63,    64,    65,   4079,
                  4080, 4096, 4097, 8160, 8161, 16319, 16320, 16321, 16353, 16384, 19900}) {
                SCOPED_TRACE(testing::Message() << "offset " << offset << ", length " << length);
                const char* begin = text.data() + offset;
                check(begin, begin + length);
            }
        }
    }
}

TEST_P(BlockKernel, CountsLineFeedsAsAPlainCount) {
    for_each_stretch([this](const char* begin, const char* end) {
        // ASSERT returns from the lambda alone, so the remaining stretches are still checked after
        // a failure.
        ASSERT_EQ(kernel_.line_feeds(begin, static_cast<size_t>(end - begin)),
                  std::count(begin, end, '\n'));
    });
}

TEST(TextSearch, LineFeedCountsAndSearchesAgreeWithAPlainCount) {
    for_each_stretch([](const char* begin, const char* end) {
        const int64_t expected = std::count(begin, end, '\n');
        ASSERT_EQ(count_line_feeds(begin, end), expected);
        // The first, a middle, the last and one past the last: with 5 line feeds these are 1, 3, 5
        // and 6, and the search for the sixth must give null.
        for (int64_t nth : {int64_t{1}, expected / 2 + 1, expected, expected + 1}) {
            // In a stretch without line feeds `expected` is 0, which is no valid position, as they
            // are numbered from 1; the other entries then all ask for the first and must find
            // nothing.
            if (nth == 0) continue;
            const char* plain = begin;
            // Stops on the line feed wanted, or reaches `end` when there are too few, which the
            // comparison below turns into the null that find_line_feed must return.
            for (int64_t seen = 0; plain != end; ++plain) {
                if (*plain == '\n' && ++seen == nth) break;
            }
            EXPECT_EQ(find_line_feed(begin, end, nth), plain != end ? plain : nullptr) << nth;
        }
    });
}

// The choice of kernel comes back as a value: the kernel named, else the build's own
// choice, the same whether no name is given or one no kernel has; a name ignored is
// kept in the choice, whose note tells of it, and nothing else is.
TEST(KernelChoice, TakesTheKernelNamedAndKeepsANameIgnored) {
    const std::vector<BlockClassifier> kernels = block_classifiers();
    const std::string built = choose_block_kernel(kernels, nullptr).kernel.name;
    EXPECT_TRUE(std::any_of(kernels.begin(), kernels.end(),
                            [&](const BlockClassifier& k) { return built == k.name; }));
    const char* const ignored_note =
        "TOVRIN_TEST_KERNEL=bogus ignored: no such kernel on this processor";
    const struct {
        const char* wanted;
        std::string kernel;
        const char* ignored;
        const char* note;
    } cases[] = {
        {nullptr, built, "", ""},
        {"", built, "", ""},
        {"scalar", "scalar", "", ""},
        {"bogus", built, "bogus", ignored_note},
        {"Scalar", built, "Scalar",
         "TOVRIN_TEST_KERNEL=Scalar ignored: no such kernel on this processor"},
    };
    for (const auto& c : cases) {
        const KernelChoice choice = choose_block_kernel(kernels, c.wanted);
        const char* what = c.wanted == nullptr ? "(none)" : c.wanted;
        EXPECT_EQ(choice.kernel.name, c.kernel) << what;
        EXPECT_EQ(choice.ignored, c.ignored) << what;
        EXPECT_EQ(kernel_choice_note(choice), c.note) << what;
    }
    // Every kernel offered is taken by its name.
    for (const BlockClassifier& kernel : kernels) {
        const KernelChoice choice = choose_block_kernel(kernels, kernel.name);
        EXPECT_STREQ(choice.kernel.name, kernel.name);
        EXPECT_EQ(kernel_choice_note(choice), "");
    }
}

}  // namespace
}  // namespace tovrin
