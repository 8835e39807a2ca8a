// ASCII byte classes shared by the scanner and the fast searches over whole texts.
// Plain table lookups built from explicit ASCII tests; the locale plays no part.
#pragma once

namespace tovrin {

enum ByteClass : unsigned char {
    CLASS_BLANK = 1,        // space, tab, carriage return, line feed
    CLASS_DIGIT = 2,        // "0" to "9"
    CLASS_IDENT = 4,        // letter, digit, "_" or "."
    CLASS_IDENT_START = 8,  // letter, "_" or "."
    CLASS_NAME = 16,        // letter, digit or "_": an identifier character but "."
};

struct ByteClasses {
    unsigned char of[256];
    constexpr ByteClasses() : of() {
        for (int c = 0; c < 256; ++c) {
            const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
            const bool digit = c >= '0' && c <= '9';
            const bool start = letter || c == '_' || c == '.';
            of[c] = static_cast<unsigned char>(
                (c == ' ' || c == '\t' || c == '\r' || c == '\n' ? CLASS_BLANK : 0) |
                (digit ? CLASS_DIGIT : 0) | (start || digit ? CLASS_IDENT : 0) |
                (start ? CLASS_IDENT_START : 0) | ((start || digit) && c != '.' ? CLASS_NAME : 0));
        }
    }
};
inline constexpr ByteClasses kByteClasses;

inline bool has_class(char c, ByteClass bits) {
    return (kByteClasses.of[static_cast<unsigned char>(c)] & bits) != 0;
}
inline bool is_blank(char c) {
    return has_class(c, CLASS_BLANK);
}
inline bool is_digit(char c) {
    return has_class(c, CLASS_DIGIT);
}
inline bool is_ident_char(char c) {
    return has_class(c, CLASS_IDENT);
}
inline bool is_ident_start(char c) {
    return has_class(c, CLASS_IDENT_START);
}
inline bool is_name_char(char c) {
    return has_class(c, CLASS_NAME);
}

}  // namespace tovrin
