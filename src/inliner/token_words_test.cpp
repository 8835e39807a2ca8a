#include "inliner/token_words.h"

#include <gtest/gtest.h>

#include <string_view>

namespace tovrin {
namespace {

// Each word as the collector and the cross-file examination read it: the collector
// takes its six words alone, the examination's run of declaration words also the
// other field modifiers.
TEST(TokenWords, DeclarationWords) {
    const struct {
        std::string_view word;
        Modifier modifier;   // modifier_of()
        Modifier declaring;  // declaring_keyword()
        bool in_run;         // is_declaration_word()
    } cases[] = {
        {"public", MOD_OTHER, MOD_NONE, true},    {"protected", MOD_OTHER, MOD_NONE, true},
        {"private", MOD_PRIVATE, MOD_NONE, true}, {"static", MOD_OTHER, MOD_NONE, true},
        {"final", MOD_FINAL, MOD_FINAL, true},    {"int", MOD_INT, MOD_INT, true},
        {"transient", MOD_NONE, MOD_NONE, true},  {"volatile", MOD_NONE, MOD_NONE, true},
        {"abstract", MOD_NONE, MOD_NONE, false},  {"long", MOD_NONE, MOD_NONE, false},
        {"Final", MOD_NONE, MOD_NONE, false},     {"finally", MOD_NONE, MOD_NONE, false},
        {"in", MOD_NONE, MOD_NONE, false},        {"publics", MOD_NONE, MOD_NONE, false},
        {"", MOD_NONE, MOD_NONE, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(modifier_of(c.word), c.modifier) << c.word;
        EXPECT_EQ(declaring_keyword(c.word), c.declaring) << c.word;
        EXPECT_EQ(is_declaration_word(c.word), c.in_run) << c.word;
    }
}

// The words that tell a type before a declared name from the words that do not.
TEST(TokenWords, TypesAndKeywords) {
    const struct {
        std::string_view word;
        bool primitive;
        bool keyword;
    } cases[] = {
        {"int", true, false},         {"void", true, false},      {"boolean", true, false},
        {"final", false, true},       {"transient", false, true}, {"yield", false, true},
        {"null", false, true},        {"String", false, false},   {"Int", false, false},
        {"interfaces", false, false}, {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_primitive_type(c.word), c.primitive) << c.word;
        EXPECT_EQ(is_keyword(c.word), c.keyword) << c.word;
    }
}

}  // namespace
}  // namespace tovrin
