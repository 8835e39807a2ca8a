// The words of a declaration as every pass of the inliner reads them: a token's text,
// and which of the modifiers that may stand before a constant's name it is.
#pragma once

#include <cstddef>
#include <string_view>

#include "scanner/scanner.h"

namespace tovrin {

// The text of the token the scanner has just read.
inline std::string_view token_text(const Scanner& scanner) {
    return std::string_view(scanner.token_start(),
                            static_cast<size_t>(scanner.cursor - scanner.token_start()));
}

// The words a declaration's modifiers are made of. "final" and "int" make a
// declaration; "private" keeps its constant to its own file; the others are passed.
enum Modifier { MOD_NONE, MOD_FINAL, MOD_INT, MOD_PRIVATE, MOD_OTHER };

// Which of the two words that make a declaration the whole token `token` is, if
// either: the test a walk that looks for nothing else can afford on every word.
inline Modifier declaring_keyword(std::string_view token) {
    if (token == "int") return MOD_INT;
    if (token == "final") return MOD_FINAL;
    return MOD_NONE;
}

// Which modifier the whole token `token` is. The length picks the one word it can be.
inline Modifier modifier_of(std::string_view token) {
    switch (token.size()) {
        case 6: return token == "public" || token == "static" ? MOD_OTHER : MOD_NONE;
        case 7: return token == "private" ? MOD_PRIVATE : MOD_NONE;
        case 9: return token == "protected" ? MOD_OTHER : MOD_NONE;
        default: return declaring_keyword(token);
    }
}

}  // namespace tovrin
