// Token scanner for Java source text held in memory as a zero-terminated byte string.
#pragma once

#include <cstdint>

namespace tovrin {

// Token kind codes returned by Scanner::next_token.
enum TokenKind {
    TK_END = 0,
    TK_IDENT = 1,
    TK_NUMBER = 2,
    TK_PLUS = 3,
    TK_MINUS = 4,
    TK_STAR = 5,
    TK_SLASH = 6,
    TK_LPAREN = 7,
    TK_RPAREN = 8,
    TK_ASSIGN = 9,
    TK_SEMICOLON = 10,
    TK_SPACE = 11,
    TK_LINE_COMMENT = 20,
    TK_BLOCK_OPEN = 21,
    TK_BLOCK_CLOSE = 22,
    TK_OTHER = 255,
};

// How blanks and comments are treated.
enum ScanMode {
    MODE_MARK_COMMENTS = 0,  // blanks skipped, comment delimiters are tokens
    MODE_SKIP_COMMENTS = 1,  // blanks and whole comments skipped
    MODE_RAW = 2,            // nothing skipped: token texts laid end to end give back the text
};

// Size of a caller's token text buffer; the longest token text is one byte less.
constexpr int TOKEN_TEXT_SIZE = 512;
constexpr int MAX_TOKEN_LENGTH = TOKEN_TEXT_SIZE - 1;

// Splits a zero-terminated text into tokens, one per call, counting line feeds.
//
// A run of identifier characters, digits (or a "0x" number) longer than
// MAX_TOKEN_LENGTH comes back as consecutive pieces of at most that length, each of
// the run's own kind; piece() tells the caller that the last token is such a piece
// and so not a whole token. An over-long blank run is split too, its later pieces
// simply being blank runs of their own.
class Scanner {
public:
    // Line of the cursor: one plus the line feeds passed so far.
    int64_t lineno;
    const char* start;
    const char* cursor;
    ScanMode mode;

    explicit Scanner(const char* text)
        : lineno(1), start(text), cursor(text), mode(MODE_MARK_COMMENTS) {}

    // Scans one token, writes its text zero-terminated into `text` (TOKEN_TEXT_SIZE
    // bytes) and returns its TokenKind code.
    int next_token(char* text);

    // Scans one token without copying it: its text is [token_start(), cursor).
    TokenKind scan();

    void set_mode(ScanMode m) { mode = m; }

    // Moves the cursor onto the next line feed (or the terminating zero) without
    // passing it; lineno is unchanged.
    void skip_line();

    const char* token_start() const { return token_; }
    bool piece() const { return piece_; }

private:
    // An over-long run whose next piece is still due.
    enum Run { RUN_NONE, RUN_IDENT, RUN_DECIMAL, RUN_HEX };

    TokenKind skip_blanks_and_comments();
    TokenKind dispatch();
    TokenKind continue_run();
    TokenKind end_run(TokenKind kind, Run run, bool more);
    TokenKind take_space();
    void skip_line_comment();
    void skip_block_comment();
    TokenKind mark_comment();

    const char* token_ = nullptr;
    Run run_ = RUN_NONE;
    bool piece_ = false;
};

}  // namespace tovrin
