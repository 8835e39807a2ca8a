#include "scanner/scanner.h"

#include <cstring>

#include "scanner/byte_class.h"
#include "scanner/text_search.h"
#include "scanner/token_rules.h"

namespace tovrin {

namespace {

// Moves `p` over at most `limit` bytes of class `Member`; true when the run goes on
// beyond them. The terminating zero belongs to no class, so `p` never passes it.
template <bool (*Member)(char)>
bool advance_run(const char*& p, int limit) {
    for (int n = 0; n < limit; ++n, ++p) {
        if (!Member(*p)) return false;
    }
    return Member(*p);
}

}  // namespace

int Scanner::next_token(char* text) {
    std::memset(text, 0, 4);
    TokenKind kind = scan();
    size_t length = static_cast<size_t>(cursor - token_);
    std::memcpy(text, token_, length);
    text[length] = '\0';
    return kind;
}

TokenKind Scanner::scan() {
    piece_ = false;
    token_ = cursor;
    if (run_ != RUN_NONE) return continue_run();
    if (*cursor == '\0') return TK_END;
    if (mode != MODE_RAW) {
        TokenKind marked = skip_blanks_and_comments();
        if (marked != TK_OTHER) return marked;
    }
    return dispatch();
}

// Passes over blanks (and, in MODE_SKIP_COMMENTS, whole comments) before a token.
// Returns TK_END at the end of the text, a comment delimiter in MODE_MARK_COMMENTS,
// and TK_OTHER when the cursor stands on the first byte of an ordinary token.
TokenKind Scanner::skip_blanks_and_comments() {
    for (;;) {
        char c = *cursor;
        if (is_blank(c)) {
            if (c == '\n') ++lineno;
            ++cursor;
            continue;
        }
        token_ = cursor;
        if (c == '\0') return TK_END;
        if (mode == MODE_SKIP_COMMENTS && c == '/') {
            if (cursor[1] == '/') {
                skip_line_comment();
                continue;
            }
            if (cursor[1] == '*') {
                skip_block_comment();
                continue;
            }
        }
        if (mode == MODE_MARK_COMMENTS) return mark_comment();
        return TK_OTHER;
    }
}

// Stops on the line feed that ends the comment, so the blank loop counts it.
void Scanner::skip_line_comment() {
    cursor = comment_end(cursor);
}

void Scanner::skip_block_comment() {
    const char* after = comment_end(cursor);
    lineno += count_line_feeds(cursor, after);
    cursor = after;
}

// Hands back "//", "/*" or "*/" as a token; TK_OTHER when no delimiter starts here.
TokenKind Scanner::mark_comment() {
    char c = cursor[0];
    char next = c == '/' || c == '*' ? cursor[1] : '\0';
    TokenKind kind = TK_OTHER;
    if (c == '/' && next == '/') kind = TK_LINE_COMMENT;
    if (c == '/' && next == '*') kind = TK_BLOCK_OPEN;
    if (c == '*' && next == '/') kind = TK_BLOCK_CLOSE;
    if (kind != TK_OTHER) cursor += 2;
    return kind;
}

TokenKind Scanner::dispatch() {
    char c = *cursor;
    switch (c) {
        case '(': ++cursor; return TK_LPAREN;
        case ')': ++cursor; return TK_RPAREN;
        case '*': ++cursor; return TK_STAR;
        case '+': ++cursor; return TK_PLUS;
        case '-': ++cursor; return TK_MINUS;
        case '/': ++cursor; return TK_SLASH;
        case ';': ++cursor; return TK_SEMICOLON;
        case '=': ++cursor; return TK_ASSIGN;
        default: break;
    }
    if (is_ident_start(c)) {
        return end_run(TK_IDENT, RUN_IDENT, advance_run<is_ident_char>(cursor, MAX_TOKEN_LENGTH));
    }
    if (is_digit(c)) {
        if (opens_hex_number(cursor)) {
            cursor += 2;
            bool more = advance_run<is_ident_char>(cursor, MAX_TOKEN_LENGTH - 2);
            return end_run(TK_NUMBER, RUN_HEX, more);
        }
        return end_run(TK_NUMBER, RUN_DECIMAL, advance_run<is_digit>(cursor, MAX_TOKEN_LENGTH));
    }
    if (is_blank(c)) return take_space();
    ++cursor;
    return TK_OTHER;
}

// Settles the state after a run was taken: when it goes on (`more`) the token is a
// piece and the next call continues the same run; the last piece of a split run is
// a piece too.
TokenKind Scanner::end_run(TokenKind kind, Run run, bool more) {
    piece_ = more || run_ != RUN_NONE;
    run_ = more ? run : RUN_NONE;
    return kind;
}

TokenKind Scanner::continue_run() {
    switch (run_) {
        case RUN_DECIMAL:
            return end_run(TK_NUMBER, run_, advance_run<is_digit>(cursor, MAX_TOKEN_LENGTH));
        case RUN_HEX:
            return end_run(TK_NUMBER, run_, advance_run<is_ident_char>(cursor, MAX_TOKEN_LENGTH));
        default:
            return end_run(TK_IDENT, run_, advance_run<is_ident_char>(cursor, MAX_TOKEN_LENGTH));
    }
}

// A blank run is cut after MAX_TOKEN_LENGTH bytes; the rest is a blank run of its own.
TokenKind Scanner::take_space() {
    for (int n = 0; n < MAX_TOKEN_LENGTH && is_blank(*cursor); ++n, ++cursor) {
        if (*cursor == '\n') ++lineno;
    }
    return TK_SPACE;
}

void Scanner::skip_line() {
    run_ = RUN_NONE;
    const char* feed = std::strchr(cursor, '\n');  // nullptr when the zero comes first
    cursor = feed != nullptr ? feed : cursor + std::strlen(cursor);
}

}  // namespace tovrin
