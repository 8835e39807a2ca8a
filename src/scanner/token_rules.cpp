#include "scanner/token_rules.h"

#include <cstring>

#include "scanner/byte_class.h"

namespace tovrin {

const char* identifier_in_run(const char* run, const char* end) {
    if (!is_digit(*run)) return run;
    if (opens_hex_number(run)) return nullptr;
    while (run != end && is_digit(*run)) ++run;
    return run != end ? run : nullptr;
}

bool token_begins_at(const char* text, const char* p) {
    // Only digits can stand between a run's start and a token inside it.
    const char* run = p;
    while (run != text && is_digit(run[-1])) --run;
    if (run != text && is_ident_char(run[-1])) return false;
    return run == p || identifier_in_run(run, p + 1) == p;
}

const char* comment_end(const char* slash) {
    const char* const body = slash + 2;
    return slash[1] == '/' ? line_end(body) : star_slash_end(body);
}

const char* line_end(const char* from) {
    const char* feed = std::strchr(from, '\n');
    return feed != nullptr ? feed : from + std::strlen(from);
}

const char* star_slash_end(const char* from) {
    // Slashes are rare inside comments, stars are not: look for the slash.
    for (const char* close = from;; ++close) {
        close = std::strchr(close, '/');
        if (close == nullptr) return from + std::strlen(from);
        if (close[-1] == '*') return close + 1;
    }
}

}  // namespace tovrin
