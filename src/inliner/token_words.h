// The words of Java as every pass of the inliner reads them: a token's text, the words
// that may stand in a field declaration before its name and which of them the
// collector takes as a constant's modifiers, the primitive type words and the keywords.
#pragma once

#include <cstddef>
#include <string_view>

#include "inliner/word_set.h"
#include "scanner/scanner.h"

namespace tovrin {

// The text of the token the scanner has just read.
inline std::string_view token_text(const Scanner& scanner) {
    return std::string_view(scanner.token_start(),
                            static_cast<size_t>(scanner.cursor - scanner.token_start()));
}

// The words a declaration's modifiers are made of, as the collector takes them.
// "final" and "int" make a declaration; "private" keeps its constant to its own file;
// the others are passed. MOD_NONE is a word the collector does not take: a declaration
// with it is not collected.
enum Modifier { MOD_NONE, MOD_FINAL, MOD_INT, MOD_PRIVATE, MOD_OTHER };

// A word that may stand in a field declaration's run of words before its name, and
// what the collector makes of it.
struct DeclarationWord {
    std::string_view word;
    Modifier modifier;
};

// Every word of that run: the collector's modifiers and "int", then the other field
// modifiers Java has, which the collector does not take but the cross-file
// examination reads as part of the run.
inline constexpr DeclarationWord DECLARATION_WORDS[] = {
    {"public", MOD_OTHER},   {"protected", MOD_OTHER}, {"private", MOD_PRIVATE},
    {"static", MOD_OTHER},   {"final", MOD_FINAL},     {"int", MOD_INT},
    {"transient", MOD_NONE}, {"volatile", MOD_NONE},
};

// Which modifier the whole token `token` is, MOD_NONE for any word the collector
// does not take.
constexpr Modifier modifier_of(std::string_view token) {
    for (const DeclarationWord& word : DECLARATION_WORDS) {
        if (word.word == token) return word.modifier;
    }
    return MOD_NONE;
}

// Which of the two words that make a declaration the whole token `token` is, if
// either: the test a walk that looks for nothing else can afford on every word.
constexpr Modifier declaring_keyword(std::string_view token) {
    const Modifier modifier = modifier_of(token);
    return modifier == MOD_FINAL || modifier == MOD_INT ? modifier : MOD_NONE;
}

// Whether `word` may stand in a field declaration's run of words before its name.
inline bool is_declaration_word(std::string_view word) {
    static const WordSet words = [] {
        WordSet set;
        for (const DeclarationWord& declaration : DECLARATION_WORDS) set.insert(declaration.word);
        return set;
    }();
    return words.has(word);
}

// Whether `word` is one of Java's primitive type words, or "void".
inline bool is_primitive_type(std::string_view word) {
    static const WordSet words = {"boolean", "byte",  "char",   "short", "int",
                                  "long",    "float", "double", "void"};
    return words.has(word);
}

// Java's keywords and literal words that are not type names, and "yield", which
// stands before an expression.
inline bool is_keyword(std::string_view word) {
    static const WordSet words = {
        "abstract",  "assert",  "break",     "case",    "catch",      "class",        "const",
        "continue",  "default", "do",        "else",    "enum",       "extends",      "final",
        "finally",   "for",     "goto",      "if",      "implements", "import",       "instanceof",
        "interface", "native",  "new",       "package", "private",    "protected",    "public",
        "return",    "static",  "strictfp",  "super",   "switch",     "synchronized", "this",
        "throw",     "throws",  "transient", "try",     "volatile",   "while",        "true",
        "false",     "null",    "yield"};
    return words.has(word);
}

}  // namespace tovrin
