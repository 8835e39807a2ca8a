// A walk over Java source text that knows comments and string, character and text-block
// literals as Java does: nothing inside a literal opens or closes a comment, and
// nothing inside a comment opens a literal. It hands on the words the rewrite would
// see (identifier tokens by the scanner's rules), each with where it stands, so that
// the cross-file analysis can tell a use in code from a name inside a literal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <forward_list>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "inliner/name_hash.h"
#include "scanner/text_search.h"

namespace tovrin {

// The length of the Java identifier that a "#" right before `p` introduces ("#NAME",
// javadoc's reference to a member), 0 where none does: one that opens with a digit is
// none. The name ends at the first byte that is no name character.
size_t hash_name_length(const char* p);

// The first "#NAME" that `comment`, a whole comment, holds: the name; empty for none.
std::string_view first_hash_name(std::string_view comment);

// Whether `comment`, a whole comment, is a doc comment: "/**" opens it, and it is not
// the empty "/**/".
inline bool is_doc_comment(std::string_view comment) {
    return comment.size() > 4 && comment.substr(0, 3) == "/**";
}

// Where a token of the walk stands, and what it is.
enum CodeKind {
    // An identifier token in code (letters, digits, "_" and "."), and the unicode
    // escapes among them that decode to a part of a Java identifier ("MA\u0058").
    CODE_WORD,
    CODE_NUMBER,        // a number in code
    CODE_MARK,          // any other byte of code, one at a time
    CODE_LITERAL_WORD,  // an identifier token inside a string, character or text-block literal
    CODE_HASH_NAME,     // the name right after a "#", in code or in a comment
    CODE_COMMENT,       // a whole comment, from its opening to its end (next_piece() alone)
    CODE_LITERAL,       // a whole string, character or text-block literal (next_piece() alone)
};

struct CodeToken {
    CodeKind kind = CODE_MARK;
    std::string_view text;  // a view into the walked text
    // What the token names: the part of `text` after its last "."; of a word that holds
    // a unicode escape, that part decoded, a view the walk holds as long as it lasts.
    std::string_view name;
    int64_t line = 0;      // the line the token starts on
    bool escaped = false;  // a word or number in code that holds a unicode escape
};

// Whether a word is a name alone, no "." in it.
inline bool is_bare(const CodeToken& token) {
    return token.escaped ? token.text.find('.') == std::string_view::npos
                         : token.name.size() == token.text.size();
}

// Walks a zero-terminated text token by token. Blanks and comments are passed, save
// for the "#NAME" references comments hold. A literal that a line feed or the end of
// the text cuts off ends there (a string or character literal) or at the end of the
// text (a text block). In code, a unicode escape that decodes to a part of a Java
// identifier ("\u004e", "MA\u0058") goes into the word it stands in, as javac reads it;
// any other backslash is a mark. Inside comments and literals escapes are not decoded.
//
// One walk is stepped by one of next(), next_code(), next_piece() and next_aside()
// alone.
class CodeWalk {
public:
    explicit CodeWalk(const char* text) : text_(text), p_(text) {}

    // The next token; false at the end of the text.
    bool next(CodeToken& token);

    // The next token in code: the tokens next() would give but those inside comments
    // and literals, the same ones in the same order with the same lines. A comment is
    // passed to its end in one search.
    bool next_code(CodeToken& token);

    // The next piece of the text: a token next_code() would give, the same ones in the
    // same order with the same lines, or a whole comment (CODE_COMMENT) or literal
    // (CODE_LITERAL), its text from its opening to where next_code() would leave it
    // and its line the one it opens on. line() then tells the line the piece ends on.
    bool next_piece(CodeToken& token);
    // The line the walk stands on.
    int64_t line() const { return line_; }

    // The next whole comment or literal: the pieces next_piece() would give but its
    // tokens of code, the same ones in the same order, save that their line is left 0
    // and line() no longer counts. The code between them is passed by a search for
    // the bytes that may open one, each then taken by the rules of code.
    bool next_aside(CodeToken& token);

    // The words a comment or literal that next_piece() gave (CODE_COMMENT or
    // CODE_LITERAL) holds, as next() would give them, with their lines, appended to
    // `words`: the "#NAME"s of a comment, the words of a literal. Where `wanted` is
    // given, only the words whose names it holds: the others cost no line count.
    static void words_inside(const CodeToken& piece, std::vector<CodeToken>& words,
                             const std::function<bool(std::string_view)>& wanted = nullptr);
    // The first unicode escape in code the walk has passed that decodes to no part of
    // an identifier (a mark, a blank, a quote), or nullptr.
    const char* first_code_escape() const { return code_escape_; }

private:
    enum Inside { IN_CODE, IN_LINE_COMMENT, IN_BLOCK_COMMENT, IN_STRING, IN_CHAR, IN_TEXT_BLOCK };

    bool pass_inside(CodeToken& token);
    void pass_comment();
    void pass_blanks();
    bool next_in_code(CodeToken& token);
    bool next_in_comment(CodeToken& token);
    bool next_in_literal(CodeToken& token);
    bool hash_name(CodeToken& token);
    void word(CodeToken& token, CodeKind kind);
    const char* word_start_before(const char* at) const;
    bool escaped_word(CodeToken& token, const char* start);
    bool backslash_in_code(CodeToken& token);

    const char* text_;
    const char* p_;
    int64_t line_ = 1;
    Inside inside_ = IN_CODE;
    std::forward_list<std::string> decoded_;  // the names of the escaped words given
    const char* code_escape_ = nullptr;
};

}  // namespace tovrin
