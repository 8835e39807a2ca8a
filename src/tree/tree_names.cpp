#include "tree/tree_names.h"

#include <cstdint>

namespace tovrin {

namespace {

// The letter of C's escape for the byte, or 0 where it has none.
char escape_letter(unsigned char byte) {
    switch (byte) {
        case '\a': return 'a';
        case '\b': return 'b';
        case '\t': return 't';
        case '\n': return 'n';
        case '\v': return 'v';
        case '\f': return 'f';
        case '\r': return 'r';
        case '"': return '"';
        case '\\': return '\\';
        default: return 0;
    }
}

bool needs_octal(unsigned char byte) {
    return byte < 0x20 || byte >= 0x7F;
}

}  // namespace

std::string diff_name(std::string_view name) {
    bool plain = true;
    for (const char c : name) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // A space forces the quotes but is copied as it stands by the second loop: `a b` becomes
        // `"a b"`. An empty name stays plain.
        if (byte == ' ' || escape_letter(byte) != 0 || needs_octal(byte)) plain = false;
    }
    if (plain) return std::string(name);
    std::string quoted = "\"";
    for (const char c : name) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // Asked before needs_octal, which also holds for tab and the other control bytes that have
        // a letter.
        if (const char letter = escape_letter(byte)) {
            quoted += '\\';
            quoted += letter;
        } else if (needs_octal(byte)) {
            quoted += '\\';
            // Leading zeros are written too, so that a digit following in the name is not read as
            // part of the escape. Byte 0xE9 gives 3, 5 and 1: `\351`.
            quoted += static_cast<char>('0' + (byte >> 6));
            quoted += static_cast<char>('0' + ((byte >> 3) & 7));
            quoted += static_cast<char>('0' + (byte & 7));
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

bool is_utf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;   // no overlong form
            if (lead == 0xED) high = 0x9F;  // no surrogate
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;   // no overlong form
            if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
        } else {
            // 0x80 to 0xBF only continue a sequence, 0xC0 and 0xC1 could only begin overlong
            // forms, and 0xF5 upward would pass U+10FFFF.
            return false;
        }
        // Here i is below the size, so the subtraction cannot wrap; past this check the reads up
        // to i + length - 1 are in range.
        if (text.size() - i < length) return false;
        const unsigned char second = static_cast<unsigned char>(text[i + 1]);
        if (second < low || second > high) return false;
        for (size_t k = 2; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if (next < 0x80 || next > 0xBF) return false;
        }
        i += length;
    }
    return true;
}

std::string base64(std::string_view bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t left = bytes.size() - i;
        uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (left > 1) group |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (left > 2) group |= static_cast<unsigned char>(bytes[i + 2]);
        // Absent bytes count as zero bits: `fo` makes the group 0x666F00, whose first three
        // six-bit parts 25, 38 and 60 give `Zm8`, and `=` fills the fourth place.
        out += digits[(group >> 18) & 63];
        out += digits[(group >> 12) & 63];
        out += left > 1 ? digits[(group >> 6) & 63] : '=';
        out += left > 2 ? digits[group & 63] : '=';
    }
    return out;
}

std::string shown_path(const std::string& path) {
#ifdef _WIN32
    std::string shown = path;
    for (char& c : shown) {
        if (c == '\\') c = '/';
    }
    return shown;
#else
    return path;
#endif
}

}  // namespace tovrin
