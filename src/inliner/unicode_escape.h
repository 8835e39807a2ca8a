// Java's unicode escapes ("\u0041", "\uu0041"), which javac translates before it reads
// anything else, in code, comments and literals alike: where they stand, what they
// decode to, and whether one makes the text's tokens other than its bytes show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "inliner/token_words.h"

namespace tovrin {

// The unicode escape whose backslash stands at `at` in the text that begins at `text`:
// its length in bytes (0 where none begins there) and the UTF-16 unit it decodes to.
// A backslash begins one when an odd run of backslashes does not stand right before it
// ("\\u0041" is a backslash and "u0041"), one or more "u" follow it, and then four hex
// digits.
struct UnicodeEscape {
    size_t length = 0;
    uint32_t unit = 0;
};
UnicodeEscape unicode_escape_at(const char* text, const char* at);

// Whether a unit is a part of a Java identifier as far as the token structure goes: an
// ASCII letter, digit, "_" or "$", or any unit above ASCII (javac takes the non-ASCII
// letters into identifiers and rejects the rest in code; in a comment or a literal no
// such unit ends anything).
inline bool is_identifier_unit(uint32_t unit) {
    return unit >= 0x80 || (unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z') ||
           (unit >= '0' && unit <= '9') || unit == '_' || unit == '$';
}

// Whether a word that a unicode escape spells ("\u0063lass") is one of Java's
// keywords, literal words or primitive types, or "record": a word the structure and
// the declarations turn on, which the walk takes for a name like any other, so that
// the escape changes the tokens as the analysis reads them.
inline bool changes_structure(std::string_view decoded) {
    return is_keyword(decoded) || is_primitive_type(decoded) || decoded == "record";
}

// Appends the unit to a decoded name: ASCII as itself, any other unit in UTF-8 (a
// surrogate alone as its own three bytes), which no constant's name holds.
void append_unit(std::string& decoded, uint32_t unit);

// An escape that changes the tokens: as written, and the line it stands on.
struct TokenChangingEscape {
    std::string written;
    int64_t line = 0;
};

// The first unicode escape of the zero-terminated text that decodes to a character
// that makes javac's tokens other than those the text's bytes show, where it stands:
// in code, any ASCII unit but a letter, digit, "_" or "$" (a blank, a line end, a
// quote, a slash, a brace, a dot: each splits or joins tokens, or opens or closes a
// comment or literal); in a block comment "*" or "/", which may close it; in a line
// comment a line end, which closes it; in a string or text block a double quote, a
// backslash (which escapes what follows) or a line end; in a character literal a
// single quote, a backslash or a line end. Anything else inside a comment or literal
// ("\u00e9", "\u0000", "\u0020") stays inside it.
//
// `code_escape` is what a CodeWalk over the whole text tells of the escapes in code,
// its first_code_escape(). The text is looked through for the backslashes that begin
// an escape to an ASCII unit no identifier holds, which few texts hold; only where one
// of those decodes to a unit that may close a comment or literal is the text walked
// again, to tell where it stands.
std::optional<TokenChangingEscape> first_token_changing_escape(const char* text,
                                                               const char* code_escape);

// Calls `each` with every name of the text as javac reads it, its unicode escapes
// decoded, wherever it stands (code, comments, literals): each run of ASCII letters,
// digits and "_" of the decoded text. For a text whose tokens are not those its bytes
// show, where no place tells code from the rest.
void for_each_decoded_name(const char* text, const std::function<void(std::string_view)>& each);

}  // namespace tovrin
