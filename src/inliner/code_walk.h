// A walk over Java source text that knows comments and string, character and text-block
// literals as Java does: nothing inside a literal opens or closes a comment, and
// nothing inside a comment opens a literal. It hands on the words the rewrite would
// see (identifier tokens by the scanner's rules), each with where it stands, so that
// the cross-file analysis can tell a use in code from a name inside a literal.
#pragma once

#include <cstdint>
#include <string_view>

namespace tovrin {

// Where a token of the walk stands, and what it is.
enum CodeKind {
    CODE_WORD,          // an identifier token in code (letters, digits, "_" and ".")
    CODE_NUMBER,        // a number in code
    CODE_MARK,          // any other byte of code, one at a time
    CODE_LITERAL_WORD,  // an identifier token inside a string, character or text-block literal
    CODE_HASH_NAME,     // the name right after a "#", in code or in a comment
};

struct CodeToken {
    CodeKind kind = CODE_MARK;
    std::string_view text;  // a view into the walked text
    int64_t line = 0;       // the line the token starts on
};

// Walks a zero-terminated text token by token. Blanks and comments are passed, save
// for the "#NAME" references comments hold. A literal that a line feed or the end of
// the text cuts off ends there (a string or character literal) or at the end of the
// text (a text block).
class CodeWalk {
public:
    explicit CodeWalk(const char* text) : p_(text) {}

    // The next token; false at the end of the text.
    bool next(CodeToken& token);

private:
    enum Inside { IN_CODE, IN_LINE_COMMENT, IN_BLOCK_COMMENT, IN_STRING, IN_CHAR, IN_TEXT_BLOCK };

    bool next_in_code(CodeToken& token);
    bool next_in_comment(CodeToken& token);
    bool next_in_literal(CodeToken& token);
    bool hash_name(CodeToken& token);
    void word(CodeToken& token, CodeKind kind);

    const char* p_;
    int64_t line_ = 1;
    Inside inside_ = IN_CODE;
};

}  // namespace tovrin
