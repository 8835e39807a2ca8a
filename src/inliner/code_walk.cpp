#include "inliner/code_walk.h"

#include "scanner/byte_class.h"
#include "scanner/token_rules.h"

namespace tovrin {

bool CodeWalk::next(CodeToken& token) {
    for (;;) {
        if (*p_ == '\0') return false;
        switch (inside_) {
            case IN_CODE:
                if (next_in_code(token)) return true;
                break;
            case IN_LINE_COMMENT:
            case IN_BLOCK_COMMENT:
                if (next_in_comment(token)) return true;
                break;
            case IN_STRING:
            case IN_CHAR:
            case IN_TEXT_BLOCK:
                if (next_in_literal(token)) return true;
                break;
        }
    }
}

// The identifier token that opens at the cursor, by the scanner's rules.
void CodeWalk::word(CodeToken& token, CodeKind kind) {
    const char* start = p_;
    while (is_ident_char(*p_)) ++p_;
    token = CodeToken{kind, std::string_view(start, static_cast<size_t>(p_ - start)), line_};
}

// "#" and the Java identifier right after it, when one follows; the cursor stands on
// the "#".
bool CodeWalk::hash_name(CodeToken& token) {
    const char* start = ++p_;
    while (is_ident_char(*p_) && *p_ != '.') ++p_;
    if (p_ == start || is_digit(*start)) return false;
    token =
        CodeToken{CODE_HASH_NAME, std::string_view(start, static_cast<size_t>(p_ - start)), line_};
    return true;
}

// Takes one token of code, or passes one blank or the opening of a comment or literal
// (false then).
bool CodeWalk::next_in_code(CodeToken& token) {
    const char c = *p_;
    if (is_blank(c)) {
        line_ += c == '\n';
        ++p_;
        return false;
    }
    if (c == '/' && (p_[1] == '/' || p_[1] == '*')) {
        inside_ = p_[1] == '/' ? IN_LINE_COMMENT : IN_BLOCK_COMMENT;
        p_ += 2;
        return false;
    }
    if (c == '"') {
        const bool block = p_[1] == '"' && p_[2] == '"';
        inside_ = block ? IN_TEXT_BLOCK : IN_STRING;
        p_ += block ? 3 : 1;
        return false;
    }
    if (c == '\'') {
        inside_ = IN_CHAR;
        ++p_;
        return false;
    }
    if (c == '#') return hash_name(token);
    if (is_ident_start(c)) {
        word(token, CODE_WORD);
        return true;
    }
    const char* start = p_;
    if (is_digit(c)) {
        const bool hex = opens_hex_number(p_);
        p_ += hex ? 2 : 1;
        while (hex ? is_ident_char(*p_) : is_digit(*p_)) ++p_;
    } else {
        ++p_;
    }
    token = CodeToken{is_digit(c) ? CODE_NUMBER : CODE_MARK,
                      std::string_view(start, static_cast<size_t>(p_ - start)), line_};
    return true;
}

// Passes comment text up to the next "#NAME" (true, with it) or the comment's end. A
// line comment ends before its line feed, a block comment after the first "*/" past
// its opening.
bool CodeWalk::next_in_comment(CodeToken& token) {
    for (;;) {
        const char c = *p_;
        if (c == '\0') return false;
        if (c == '\n') {
            if (inside_ == IN_LINE_COMMENT) {
                inside_ = IN_CODE;
                return false;
            }
            ++line_;
        } else if (c == '*' && p_[1] == '/' && inside_ == IN_BLOCK_COMMENT) {
            p_ += 2;
            inside_ = IN_CODE;
            return false;
        } else if (c == '#') {
            if (hash_name(token)) return true;
            continue;
        }
        ++p_;
    }
}

// Passes literal text up to its next word (true, with it) or the literal's end. A
// backslash takes the byte after it, so an escaped quote ends nothing; the word after
// an escape is read without the escaped byte ("\nMAX" holds "MAX"), which finds every
// word the rewrite would change there, and some more.
bool CodeWalk::next_in_literal(CodeToken& token) {
    const char quote = inside_ == IN_CHAR ? '\'' : '"';
    for (;;) {
        const char c = *p_;
        if (c == '\0') return false;
        if (c == '\n') {
            if (inside_ != IN_TEXT_BLOCK) {
                inside_ = IN_CODE;
                return false;
            }
            ++line_;
        } else if (c == '\\') {
            if (p_[1] == '\0') {
                ++p_;
                return false;
            }
            if (p_[1] == '\n') ++line_;
            p_ += 2;
            continue;
        } else if (c == quote) {
            if (inside_ != IN_TEXT_BLOCK) {
                ++p_;
                inside_ = IN_CODE;
                return false;
            }
            if (p_[1] == '"' && p_[2] == '"') {
                p_ += 3;
                inside_ = IN_CODE;
                return false;
            }
        } else if (is_ident_start(c)) {
            word(token, CODE_LITERAL_WORD);
            return true;
        }
        ++p_;
    }
}

}  // namespace tovrin
