#include "inliner/code_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovrin {
namespace {

// Each token of a walk as "KIND:TEXT@LINE", KIND one letter: w word, n number, m mark,
// l word inside a literal, h name after "#".
std::vector<std::string> walk(const std::string& text) {
    std::vector<std::string> tokens;
    CodeWalk code(text.c_str());
    for (CodeToken token; code.next(token);) {
        const char kind = "wnmlh"[token.kind];
        tokens.push_back(std::string(1, kind) + ":" + std::string(token.text) + "@" +
                         std::to_string(token.line));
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

}  // namespace
}  // namespace tovrin
