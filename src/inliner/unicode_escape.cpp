#include "inliner/unicode_escape.h"

#include <algorithm>
#include <cstring>

#include "inliner/code_walk.h"

namespace tovrin {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The escape that the backslash at `at` begins when it is eligible: "u"s and four hex
// digits after it.
UnicodeEscape escape_after_backslash(const char* at) {
    const char* p = at + 1;
    if (*p != 'u') return {};
    while (*p == 'u') ++p;
    uint32_t unit = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hex_value(p[i]);  // a zero ends the text, and is no digit
        if (digit < 0) return {};
        unit = unit << 4 | static_cast<uint32_t>(digit);
    }
    return {static_cast<size_t>(p + 4 - at), unit};
}

// What the escape decodes to, for the place it stands.
enum EscapePlace { AT_LINE_COMMENT, AT_BLOCK_COMMENT, AT_STRING, AT_CHAR };

bool changes_tokens(uint32_t unit, EscapePlace place) {
    const bool line_end = unit == '\n' || unit == '\r';
    switch (place) {
        case AT_LINE_COMMENT: return line_end;
        case AT_BLOCK_COMMENT: return unit == '*' || unit == '/';
        case AT_STRING: return line_end || unit == '"' || unit == '\\';
        case AT_CHAR: return line_end || unit == '\'' || unit == '\\';
    }
    return true;
}

EscapePlace place_of_piece(const CodeToken& piece) {
    const std::string_view text = piece.text;
    if (piece.kind == CODE_COMMENT) return text[1] == '/' ? AT_LINE_COMMENT : AT_BLOCK_COMMENT;
    return text[0] == '\'' ? AT_CHAR : AT_STRING;
}

// Whether an escape to a unit no identifier holds may change the tokens inside a
// comment or literal too, where the others stay inside.
bool may_close(uint32_t unit) {
    return unit == '*' || unit == '/' || unit == '\n' || unit == '\r' || unit == '"' ||
           unit == '\'' || unit == '\\';
}

// The first escape of the text that decodes to a unit that may close a comment or
// literal, or nullptr. Only the last backslash of a run may begin one.
const char* first_closing_suspect(const char* text) {
    for (const char* p = std::strchr(text, '\\'); p != nullptr; p = std::strchr(p, '\\')) {
        const char* run = p;
        while (*p == '\\') ++p;
        if ((p - run) % 2 == 0 || *p != 'u') continue;
        // Each unit that may close one is below 0x100: most escapes are turned away by
        // their first two digits ("\u25AF").
        const char* digits = p;
        while (*digits == 'u') ++digits;
        if (digits[0] != '0' || digits[1] != '0') continue;
        const UnicodeEscape escape = escape_after_backslash(p - 1);
        if (escape.length != 0 && may_close(escape.unit)) return p - 1;
    }
    return nullptr;
}

// The first escape inside a comment or literal that changes the tokens there, from
// `from` on, each told by the rules of the piece it stands in; nullptr for none.
const char* first_closing_in_pieces(const char* text, const char* from) {
    CodeWalk walk(text);
    for (CodeToken piece; walk.next_aside(piece);) {
        const char* begin = piece.text.data();
        const char* end = begin + piece.text.size();
        if (end <= from) continue;
        const EscapePlace place = place_of_piece(piece);
        for (const char* p = std::max(begin, from); p < end; ++p) {
            if (*p != '\\') continue;
            const UnicodeEscape escape = unicode_escape_at(text, p);
            if (escape.length != 0 && changes_tokens(escape.unit, place)) return p;
        }
    }
    return nullptr;
}

TokenChangingEscape escape_found(const char* text, const char* at) {
    const UnicodeEscape escape = escape_after_backslash(at);
    const auto lines = std::count(text, at, '\n');
    return {std::string(at, escape.length), static_cast<int64_t>(lines) + 1};
}

}  // namespace

UnicodeEscape unicode_escape_at(const char* text, const char* at) {
    const char* run = at;
    while (run != text && run[-1] == '\\') --run;
    if ((at - run) % 2 != 0) return {};
    return escape_after_backslash(at);
}

void append_unit(std::string& decoded, uint32_t unit) {
    if (unit < 0x80) {
        decoded += static_cast<char>(unit);
    } else if (unit < 0x800) {
        decoded += static_cast<char>(0xc0 | unit >> 6);
        decoded += static_cast<char>(0x80 | (unit & 0x3f));
    } else {
        decoded += static_cast<char>(0xe0 | unit >> 12);
        decoded += static_cast<char>(0x80 | (unit >> 6 & 0x3f));
        decoded += static_cast<char>(0x80 | (unit & 0x3f));
    }
}

std::optional<TokenChangingEscape> first_token_changing_escape(const char* text,
                                                               const char* code_escape) {
    const char* suspect = first_closing_suspect(text);
    const char* inside = suspect == nullptr ? nullptr : first_closing_in_pieces(text, suspect);
    const char* first = code_escape == nullptr || (inside != nullptr && inside < code_escape)
                            ? inside
                            : code_escape;
    if (first == nullptr) return std::nullopt;
    return escape_found(text, first);
}

void for_each_decoded_name(const char* text, const std::function<void(std::string_view)>& each) {
    std::string name;
    for (const char* p = text; *p != '\0';) {
        uint32_t unit = static_cast<unsigned char>(*p);
        size_t length = 1;
        if (*p == '\\') {
            const UnicodeEscape escape = unicode_escape_at(text, p);
            if (escape.length != 0) {
                unit = escape.unit;
                length = escape.length;
            }
        }
        p += length;
        if (unit < 0x80 && unit != '$' && is_identifier_unit(unit)) {
            name += static_cast<char>(unit);
            continue;
        }
        if (!name.empty()) each(name);
        name.clear();
    }
    if (!name.empty()) each(name);
}

}  // namespace tovrin
