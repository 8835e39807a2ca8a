#include "inliner/code_walk.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tovrin {
namespace {

// Each token of a walk as "KIND:TEXT@LINE", KIND one letter: w word, n number, m mark,
// l word inside a literal, h name after "#", c comment, s literal.
std::string shown(const CodeToken& token) {
    const char kind = "wnmlhcs"[token.kind];
    return std::string(1, kind) + ":" + std::string(token.text) + "@" + std::to_string(token.line);
}

std::vector<std::string> walk(const std::string& text) {
    std::vector<std::string> tokens;
    CodeWalk code(text.c_str());
    for (CodeToken token; code.next(token);) {
        EXPECT_EQ(token.name, token.text.substr(token.text.rfind('.') + 1)) << token.text;
        tokens.push_back(shown(token));
    }
    return tokens;
}

// The words, "#NAME"s and literal words of a walk, each with where it begins in the
// text and the part it names, by next() left out its numbers and marks, or by
// next_piece() with the words inside its comments and literals.
std::vector<std::string> words(const std::string& text, bool by_pieces) {
    std::vector<std::string> tokens;
    CodeWalk code(text.c_str());
    const auto add = [&](const CodeToken& token) {
        tokens.push_back(shown(token) + "+" + std::to_string(token.text.data() - text.c_str()) +
                         "=" + std::string(token.name));
    };
    for (CodeToken token; by_pieces ? code.next_piece(token) : code.next(token);) {
        if (token.kind == CODE_NUMBER || token.kind == CODE_MARK) continue;
        if (token.kind != CODE_COMMENT && token.kind != CODE_LITERAL) {
            add(token);
            continue;
        }
        std::vector<CodeToken> inside;
        CodeWalk::words_inside(token, inside);
        for (const CodeToken& word : inside) add(word);
    }
    return tokens;
}

// The code tokens of a walk, each with where it begins in the text, by next() left
// out what stands inside comments and literals, by next_code(), or by next_piece()
// left out its comments and literals.
enum CodeStep { BY_NEXT, BY_NEXT_CODE, BY_NEXT_PIECE };

bool step(CodeWalk& code, CodeToken& token, CodeStep by) {
    switch (by) {
        case BY_NEXT: return code.next(token);
        case BY_NEXT_CODE: return code.next_code(token);
        case BY_NEXT_PIECE: return code.next_piece(token);
    }
    return false;
}

std::vector<std::string> code_tokens(const std::string& text, CodeStep by) {
    std::vector<std::string> tokens;
    CodeWalk code(text.c_str());
    for (CodeToken token; step(code, token, by);) {
        if (token.kind == CODE_LITERAL_WORD || token.kind == CODE_HASH_NAME ||
            token.kind == CODE_COMMENT || token.kind == CODE_LITERAL) {
            continue;
        }
        tokens.push_back(shown(token) + "+" + std::to_string(token.text.data() - text.c_str()));
    }
    return tokens;
}

struct Case {
    const char* what;
    const char* text;
    std::vector<std::string> tokens;
};

const Case CASES[] = {
    {"code words, numbers and marks",
     "int a.B=0x1F+12;",
     {"w:int@1", "w:a.B@1", "m:=@1", "n:0x1F@1", "m:+@1", "n:12@1", "m:;@1"}},
    {"a decimal number takes digits only, as the scanner's", "1MAX", {"n:1@1", "w:MAX@1"}},
    {"comments are passed, lines counted", "a // b\n/* c\n d */ e", {"w:a@1", "w:e@3"}},
    {"a comment opener inside a string opens nothing",
     "f(\"http://x\", MAX)",
     {"w:f@1", "m:(@1", "l:http@1", "l:x@1", "m:,@1", "w:MAX@1", "m:)@1"}},
    {"a comment closer inside a string closes nothing",
     "/* a */ s = \"*/*\"; MAX",
     {"w:s@1", "m:=@1", "m:;@1", "w:MAX@1"}},
    {"a quote inside a comment opens no literal",
     "// it's\nMAX /* \" */ MIN",
     {"w:MAX@2", "w:MIN@2"}},
    {"an escaped quote ends no string", "\"a\\\"b\" c", {"l:a@1", "l:b@1", "w:c@1"}},
    {"the word after an escape", "\"\\nMAX\"", {"l:MAX@1"}},
    {"character literals", "'\"' x '\\'' y 'z'", {"w:x@1", "w:y@1", "l:z@1"}},
    {"a text block spans lines and holds quotes",
     "\"\"\"\n  \"q\" //c\n  W\"\"\" v",
     {"l:q@2", "l:c@2", "l:W@3", "w:v@3"}},
    {"a string cut off by a line end ends there", "\"open\nMAX", {"l:open@1", "w:MAX@2"}},
    {"#NAME in comments and code, with or without a class",
     "/** {@value #SIZE} {@link Other#MAX}. */ a#B #1 #",
     {"h:SIZE@1", "h:MAX@1", "w:a@1", "h:B@1"}},
    {"the name after # stops at a dot", "// see #SIZE.", {"h:SIZE@1"}},
    {"/*/ does not close the comment it opens", "/*/ MAX */ MIN", {"w:MIN@1"}},
    {"an unclosed comment or text block runs to the end", "a /* b", {"w:a@1"}},
};

TEST(CodeWalk, SplitsCodeCommentsAndLiterals) {
    for (const Case& c : CASES) EXPECT_EQ(walk(c.text), c.tokens) << c.what;
}

// Each token of a walk as shown(), and for one written with a unicode escape, "=NAME"
// after it, what it names decoded; then "first code escape +AT" where there is one.
std::vector<std::string> escaped_walk(const std::string& text) {
    std::vector<std::string> tokens;
    CodeWalk code(text.c_str());
    for (CodeToken token; code.next(token);) {
        tokens.push_back(shown(token) + (token.escaped ? "=" + std::string(token.name) : ""));
    }
    if (code.first_code_escape() != nullptr) {
        tokens.push_back("first code escape +" +
                         std::to_string(code.first_code_escape() - text.c_str()));
    }
    return tokens;
}

const Case ESCAPE_CASES[] = {
    {"escaped names, alone, in a word and after a qualifier",
     "\\u004e MA\\u0058 Limits.\\u004e x\\u0041\\u0042y",
     {"w:\\u004e@1=N", "w:MA\\u0058@1=MAX", "w:Limits.\\u004e@1=N", "w:x\\u0041\\u0042y@1=xABy"}},
    {"escapes to \"$\" and above ASCII stay in the word",
     "N\\u0024 caf\\u00e9",
     {"w:N\\u0024@1=N$", "w:caf\\u00e9@1=caf\xc3\xa9"}},
    {"after a number the escape begins a word of its own; a digit first makes a number",
     "1\\u0041 \\u0031x",
     {"n:1@1", "w:\\u0041@1=A", "n:\\u0031x@1=1x"}},
    {"after a #NAME the escape begins a word of its own",
     "#ab\\u0041",
     {"h:ab@1", "w:\\u0041@1=A"}},
    {"a backslash an odd run precedes begins no escape",
     "\\\\u0041",
     {"m:\\@1", "m:\\@1", "w:u0041@1"}},
    {"an escape to a mark is a mark, and the first code escape",
     "a\n N\\u002bM \\u0020",
     {"w:a@1", "w:N@2", "m:\\@2", "w:u002bM@2", "m:\\@2", "w:u0020@2", "first code escape +4"}},
    {"inside literals and comments escapes are not decoded",
     "\"\\u0041BC\" /* \\u002b */",
     {"l:BC@1"}},
};

TEST(CodeWalk, DecodesTheEscapesOfCodeWords) {
    for (const Case& c : ESCAPE_CASES) EXPECT_EQ(escaped_walk(c.text), c.tokens) << c.what;
}

// The pieces of a walk by next_piece(), each with the line it ends on: "KIND:TEXT@LINE-LAST".
std::vector<std::string> pieces(const std::string& text) {
    std::vector<std::string> tokens;
    CodeWalk code(text.c_str());
    for (CodeToken token; code.next_piece(token);) {
        tokens.push_back(shown(token) + "-" + std::to_string(code.line()));
    }
    return tokens;
}

const Case PIECE_CASES[] = {
    {"comments whole, up to a line comment's line feed",
     "a // b\n/* c\n d */ e",
     {"w:a@1-1", "c:// b@1-1", "c:/* c\n d */@2-3", "w:e@3-3"}},
    {"literals whole, the words inside them not given",
     "f(\"x y\", 'z') \"\"\"\n  W\"\"\";",
     {"w:f@1-1", "m:(@1-1", "s:\"x y\"@1-1", "m:,@1-1", "s:'z'@1-1", "m:)@1-1",
      "s:\"\"\"\n  W\"\"\"@1-2", "m:;@2-2"}},
    {"a string cut off by a line end, then #NAME in code",
     "\"open\n#MAX",
     {"s:\"open@1-1", "h:MAX@2-2"}},
    {"an unclosed comment runs to the end", "a /* b\n", {"w:a@1-1", "c:/* b\n@1-2"}},
};

TEST(CodeWalk, PiecesAreWholeCommentsAndLiterals) {
    for (const Case& c : PIECE_CASES) EXPECT_EQ(pieces(c.text), c.tokens) << c.what;
}

}  // namespace
}  // namespace tovrin

namespace tovrin {
namespace {

// Texts whose words the fast walk could lose or invent: every rule's bytes at the
// ends of the 64-byte blocks it looks through, and next to each other.
const char* const WORD_CASES[] = {
    "int a.B=0x1F.MAX+12;1MAX 0x1F.MIN 12.5e3f x.y.z .MAX MAX.",
    "s = \"// not a comment MAX\"; /* \"not a string\" */ MIN",
    "\"a\\\"b MAX\\\\\" MIN '\"' NAME '\\'' X '\\\\' Y",
    "\"\\nMAX\\tMIN\\u0041BC 1abc a1b 9.x\"",
    "\"\"\"\n  \"q\" //c\n  \\\"\"\" W\"\"\" v \"\"\"\"\"\"",
    "/** {@value #SIZE} {@link Other#MAX} #1abc #.x #a.b # */ a#B #1 #2x.y c#",
    "// line MAX\nMIN // it's \"\nTOP /*/ MAX */ END /* * / ** */ Z",
    "\"open\nMAX 'c\nMIN \"\\\nX\" '\\\n' Y",
    "\"\\",
    "'",
    "\"\"\"abc",
    "/* never closed MAX",
    "MAX",
    "x\r\n\tY\x80\xffZ\xc3\xa9W",
    "MA\\u0058 \\u004dAX M\\u0041X.b a.\\u004e 1\\u0041 0x1\\u0041",
    "#ab\\u0041 \\\\u0041 N\\u002b _b\\u0041 \"\\u0041\"",
};

// Each case after 0 to 130 blanks, letters, digits, quotes or slashes, so that every
// byte of it stands at every place of a block, and the text ends at every place of one.
TEST(CodeWalk, PiecesAndNextCodeGiveTheTokensOfNext) {
    for (const char* text : WORD_CASES) {
        for (const char pad : {' ', 'a', '1', '"', '/'}) {
            for (size_t n = 0; n <= 130; ++n) {
                const std::string padded = std::string(n, pad) + text;
                ASSERT_EQ(words(padded, true), words(padded, false))
                    << n << " x " << pad << ": " << text;
                ASSERT_EQ(code_tokens(padded, BY_NEXT_CODE), code_tokens(padded, BY_NEXT))
                    << n << " x " << pad << ": " << text;
                ASSERT_EQ(code_tokens(padded, BY_NEXT_PIECE), code_tokens(padded, BY_NEXT))
                    << n << " x " << pad << ": " << text;
            }
        }
    }
}

// Random texts over the bytes the rules care about, some words among them.
TEST(CodeWalk, PiecesAndNextCodeAgreeWithNextOnRandomTexts) {
    static const char* const PIECES[] = {
        "/",  "*",  "\"",   "'",   "\\",   "#",       "\n",       " ",      ".",
        "0x", "1",  "a",    "MAX", "_b.c", "\"\"\"",  "/*",       "*/",     "//",
        "\r", "\t", "\xe9", "{",   "=",    "\\u0041", "\\uu004d", "\\u002b"};
    std::mt19937 random(20261215);
    std::uniform_int_distribution<size_t> piece(0, std::size(PIECES) - 1);
    std::uniform_int_distribution<size_t> length(0, 300);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        for (size_t n = length(random); text.size() < n;) text += PIECES[piece(random)];
        ASSERT_EQ(words(text, true), words(text, false)) << text;
        ASSERT_EQ(code_tokens(text, BY_NEXT_CODE), code_tokens(text, BY_NEXT)) << text;
        ASSERT_EQ(code_tokens(text, BY_NEXT_PIECE), code_tokens(text, BY_NEXT)) << text;
    }
}

}  // namespace
}  // namespace tovrin
