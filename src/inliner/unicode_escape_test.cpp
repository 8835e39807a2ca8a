#include "inliner/unicode_escape.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "inliner/code_walk.h"

namespace tovrin {
namespace {

// Where each backslash of a text begins an escape: "AT:LENGTH:UNIT" in hex, for each
// one that does.
std::vector<std::string> escapes(const std::string& text) {
    std::vector<std::string> found;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\\') continue;
        const UnicodeEscape escape = unicode_escape_at(text.c_str(), text.c_str() + at);
        if (escape.length == 0) continue;
        char unit[8];
        (void)std::snprintf(unit, sizeof unit, "%04x", static_cast<unsigned>(escape.unit));
        found.push_back(std::to_string(at) + ":" + std::to_string(escape.length) + ":" + unit);
    }
    return found;
}

TEST(UnicodeEscape, BeginsWhereJavacTranslatesOne) {
    const struct {
        const char* text;
        std::vector<std::string> escapes;
    } cases[] = {
        {"\\u0041", {"0:6:0041"}},
        {"\\uuu004E", {"0:8:004e"}},
        {"\\\\u0041", {}},              // an escaped backslash, then "u0041"
        {"\\\\\\u0041", {"2:6:0041"}},  // the third backslash is one no odd run precedes
        {"\\u00g1 \\u004 \\x0041 \\U0041", {}},
        {"a\\u005c\\u005c", {"1:6:005c", "7:6:005c"}},  // a decoded backslash escapes nothing
    };
    for (const auto& c : cases) EXPECT_EQ(escapes(c.text), c.escapes) << c.text;
}

// The first escape that changes the tokens, as "WRITTEN@LINE", or "" for none; the
// escapes in code told by a walk over the text, as the analysis has them.
std::string first_changing(const std::string& text) {
    CodeWalk walk(text.c_str());
    for (CodeToken token; walk.next(token);) {
    }
    const auto escape = first_token_changing_escape(text.c_str(), walk.first_code_escape());
    return escape ? escape->written + "@" + std::to_string(escape->line) : "";
}

TEST(UnicodeEscape, ChangesTheTokensWhereItCanCloseWhatItStandsIn) {
    const struct {
        const char* what;
        const char* text;
        const char* first;
    } cases[] = {
        {"ordinary characters in literals",
         "s = \"caf\\u00e9\\u0000\\u0020\\u002a/\\u0027\"; c = '\\u0041' + '\\u0022';", ""},
        {"a backslash, a quote and control characters in comments",
         "/** '\\u005Cn' \\u0022 \\u0000 */ // \\u002a/ \\u005c", ""},
        {"letters in code, a name", "int \\u004e = M\\u0041X;", ""},
        {"an escape no odd run of backslashes precedes only", "s = \"\\\\u0022\";\n", ""},
        {"a plus sign in code", "x = 1\n + 1 \\u002b 2;", "\\u002b@2"},
        {"a blank in code, which splits a name", "int N\\u0020M;", "\\u0020@1"},
        {"a quote in code opens a string", "x = \\u0022a\";", "\\u0022@1"},
        {"a double quote closes a string", "s = \"a\\u0022;", "\\u0022@1"},
        {"a backslash in a string escapes its quote", "s = \"\\u005c\";\nt = 1;", "\\u005c@1"},
        {"a line end in a string", "s = \"a\\u000ab\";", "\\u000a@1"},
        {"a quote in a character literal", "c = '\\u0027';", "\\u0027@1"},
        {"a backslash in a character literal", "c = '\\u005C'';", "\\u005C@1"},
        {"a quote in a text block", "s = \"\"\"\n  \\u0022\"\"\";", "\\u0022@2"},
        {"a star in a block comment", "/* a \\u002a/ int x; /* */", "\\u002a@1"},
        {"a slash in a block comment", "/* a *\\u002f int x; /* */", "\\u002f@1"},
        {"a line end in a line comment", "// a \\u000d int x;", "\\u000d@1"},
        {"the first of two, one in code and one in a literal", "s = \"\\u0022\";\nx = 1 \\u002b 2;",
         "\\u0022@1"},
        {"the first of two, in code before a literal", "x = 1 \\u002b 2;\ns = \"\\u0022\";",
         "\\u002b@1"},
    };
    for (const auto& c : cases) EXPECT_EQ(first_changing(c.text), c.first) << c.what;
}

TEST(UnicodeEscape, DecodedNamesStandAnywhere) {
    const struct {
        const char* text;
        std::vector<std::string> names;
    } cases[] = {
        {"a \\u004e MA\\u0058 \"x\" // y", {"a", "N", "MAX", "x", "y"}},
        {"A.\\u004d\\u0041X + \\\\u0041", {"A", "MAX", "u0041"}},
        {"N\\u0024M caf\\u00e9 A\\u002eB", {"N", "M", "caf", "A", "B"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names;
        for_each_decoded_name(c.text, [&](std::string_view name) { names.emplace_back(name); });
        EXPECT_EQ(names, c.names) << c.text;
    }
}

}  // namespace
}  // namespace tovrin
