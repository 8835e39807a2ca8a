#include "inliner/code_walk.h"

#include <algorithm>
#include <cstring>

#include "inliner/unicode_escape.h"
#include "scanner/byte_class.h"
#include "scanner/compiler.h"
#include "scanner/text_search.h"
#include "scanner/token_rules.h"

namespace tovrin {

// Takes the "#NAME" at the cursor (true, with it), or passes one byte of comment text
// or the comment's end. A line comment ends before its line feed, a block comment
// after the first "*/" past its opening.
inline bool CodeWalk::next_in_comment(CodeToken& token) {
    const char c = *p_;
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
        return hash_name(token);
    }
    ++p_;
    return false;
}

// Takes the word at the cursor (true, with it), or passes one byte or escape of
// literal text or the literal's end. A backslash takes the byte after it, so an
// escaped quote ends nothing; the word after an escape is read without the escaped
// byte ("\nMAX" holds "MAX"), which finds every word the rewrite would change there,
// and some more.
inline bool CodeWalk::next_in_literal(CodeToken& token) {
    const char quote = inside_ == IN_CHAR ? '\'' : '"';
    const char c = *p_;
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
        return false;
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
    return false;
}

bool CodeWalk::next(CodeToken& token) {
    while (*p_ != '\0') {
        if (inside_ == IN_CODE ? next_in_code(token) : pass_inside(token)) return true;
    }
    return false;
}

bool CodeWalk::next_code(CodeToken& token) {
    while (*p_ != '\0') {
        if (inside_ == IN_CODE) {
            if (next_in_code(token)) return true;
        } else if (inside_ == IN_LINE_COMMENT || inside_ == IN_BLOCK_COMMENT) {
            pass_comment();
        } else {
            (void)pass_inside(token);  // a word inside a literal is no code
        }
    }
    return false;
}

bool CodeWalk::next_piece(CodeToken& token) {
    while (*p_ != '\0') {
        const char* start = p_;
        const int64_t line = line_;
        if (next_in_code(token)) return true;
        if (inside_ == IN_CODE) continue;  // a run of blanks
        const bool comment = inside_ == IN_LINE_COMMENT || inside_ == IN_BLOCK_COMMENT;
        if (comment) {
            if (*p_ != '\0') pass_comment();  // which would look past a zero at the cursor
        } else {
            while (*p_ != '\0' && inside_ != IN_CODE) (void)pass_inside(token);
        }
        const std::string_view text(start, static_cast<size_t>(p_ - start));
        token = CodeToken{comment ? CODE_COMMENT : CODE_LITERAL, text, text, line};
        return true;
    }
    return false;
}

bool CodeWalk::next_aside(CodeToken& token) {
    while (*p_ != '\0') {
        // Only these bytes open a comment or literal, and none of them is inside a token
        // of code: each one the search stops at begins a token, which the rules of code
        // take from there.
        p_ += std::strcspn(p_, "/\"'");
        if (*p_ == '\0') return false;
        const char* start = p_;
        if (next_in_code(token) || inside_ == IN_CODE) continue;  // a "/" that is division
        if (inside_ == IN_LINE_COMMENT || inside_ == IN_BLOCK_COMMENT) {
            if (*p_ != '\0') pass_comment();
        } else {
            while (*p_ != '\0' && inside_ != IN_CODE) (void)pass_inside(token);
        }
        const bool comment = *start == '/';
        const std::string_view text(start, static_cast<size_t>(p_ - start));
        token = CodeToken{comment ? CODE_COMMENT : CODE_LITERAL, text, text, 0};
        return true;
    }
    return false;
}

// Moves the cursor where next_in_comment() would leave the comment, counting its line
// feeds: before the line feed that ends a line comment, after the first "*/" past a
// block comment's opening (its star at or after the cursor, so "/*/" closes nothing),
// or at the end of the text. The "#NAME"s it passes hold no byte that ends a comment,
// so skipping them ends it at the same place. The cursor stands on no terminating
// zero, so the block comment's search may begin one byte on.
void CodeWalk::pass_comment() {
    const bool line = inside_ == IN_LINE_COMMENT;
    const char* end = line ? line_end(p_) : star_slash_end(p_ + 1);
    if (!line) line_ += count_line_feeds(p_, end);
    p_ = end;
    inside_ = IN_CODE;  // or the text is at its end, and so is the walk
}

// Steps through a comment or literal until it ends or a token comes, in a loop of its
// own: most of the bytes of a text stand in comments.
bool CodeWalk::pass_inside(CodeToken& token) {
    const Inside inside = inside_;
    if (inside == IN_LINE_COMMENT || inside == IN_BLOCK_COMMENT) {
        do {
            if (next_in_comment(token)) return true;
        } while (*p_ != '\0' && inside_ == inside);
        return false;
    }
    do {
        if (next_in_literal(token)) return true;
    } while (*p_ != '\0' && inside_ == inside);
    return false;
}

namespace {

// Where the identifier token that opens at `p` ends, by the scanner's rules: it runs
// over name bytes and dots; `name` gets where the part after its last dot begins.
const char* word_end(const char* p, const char*& name) {
    name = p;
    for (;;) {
        while (is_name_char(*p)) ++p;
        if (*p != '.') return p;
        name = ++p;
    }
}

}  // namespace

// The identifier token that opens at the cursor, by the scanner's rules; in code, one
// that goes on past a unicode escape is an escaped word.
void CodeWalk::word(CodeToken& token, CodeKind kind) {
    const char* start = p_;
    const char* name = nullptr;
    p_ = word_end(p_, name);
    if (*p_ == '\\' && kind == CODE_WORD && escaped_word(token, start)) return;
    token = CodeToken{kind, std::string_view(start, static_cast<size_t>(p_ - start)),
                      std::string_view(name, static_cast<size_t>(p_ - name)), line_};
}

// Where the word that a unicode escape at `at` in code goes on begins: the escape
// itself, or the word whose bytes stand right before it. The run of identifier characters there is
// taken again by the rules of code (a number, then a word), and a "#NAME" is no word.
const char* CodeWalk::word_start_before(const char* at) const {
    const char* run = at;
    while (run != text_ && is_ident_char(run[-1])) --run;
    if (run != text_ && run[-1] == '#') return at;
    for (const char* q = run; q < at;) {
        if (!is_digit(*q)) return q;  // a word, which takes the rest of the run
        const bool hex = opens_hex_number(q);
        q += hex ? 2 : 1;
        while (q < at && (hex ? is_ident_char(*q) : is_digit(*q))) ++q;
    }
    return at;
}

// The word from `start` on whose bytes and unicode escapes stand for parts of a Java
// identifier, when the byte at the cursor begins such an escape: the word as written,
// and what it names decoded (a number where it begins with a digit); false, with the
// cursor left, where the cursor begins no such escape.
TOVRIN_NOINLINE bool CodeWalk::escaped_word(CodeToken& token, const char* start) {
    const UnicodeEscape first = unicode_escape_at(text_, p_);
    if (first.length == 0 || !is_identifier_unit(first.unit)) return false;
    std::string decoded;
    const char* q = start;
    for (;;) {
        if (is_ident_char(*q)) {
            decoded += *q++;
            continue;
        }
        const UnicodeEscape escape = *q == '\\' ? unicode_escape_at(text_, q) : UnicodeEscape{};
        if (escape.length == 0 || !is_identifier_unit(escape.unit)) break;
        append_unit(decoded, escape.unit);
        q += escape.length;
    }
    p_ = q;
    decoded_.push_front(std::move(decoded));
    const std::string_view whole = decoded_.front();
    const size_t dot = whole.rfind('.');
    const CodeKind kind = is_digit(whole[0]) ? CODE_NUMBER : CODE_WORD;
    token = CodeToken{kind, std::string_view(start, static_cast<size_t>(q - start)),
                      dot == std::string_view::npos ? whole : whole.substr(dot + 1), line_, true};
    return true;
}

// A backslash in code: the start of a word's unicode escape (true, with the word), or a
// mark, noted where it begins an escape to anything else. Out of the loop of code: the
// walk meets few.
TOVRIN_NOINLINE bool CodeWalk::backslash_in_code(CodeToken& token) {
    if (escaped_word(token, word_start_before(p_))) return true;
    if (code_escape_ == nullptr && unicode_escape_at(text_, p_).length != 0) code_escape_ = p_;
    return false;
}

// "#" and the Java identifier right after it, when one follows; the cursor stands on
// the "#".
bool CodeWalk::hash_name(CodeToken& token) {
    const char* start = ++p_;
    const size_t length = hash_name_length(start);
    if (length == 0) {
        while (is_name_char(*p_)) ++p_;
        return false;
    }
    p_ += length;
    const std::string_view name(start, static_cast<size_t>(p_ - start));
    token = CodeToken{CODE_HASH_NAME, name, name, line_};
    return true;
}

size_t hash_name_length(const char* p) {
    const char* end = p;
    while (is_name_char(*end)) ++end;
    return end == p || is_digit(*p) ? 0 : static_cast<size_t>(end - p);
}

std::string_view first_hash_name(std::string_view comment) {
    for (size_t at = comment.find('#'); at != std::string_view::npos;
         at = comment.find('#', at + 1)) {
        const size_t length = hash_name_length(comment.data() + at + 1);
        if (length != 0) return comment.substr(at + 1, std::min(length, comment.size() - at - 1));
    }
    return {};
}

// Passes the run of blanks at the cursor whole, counting its line feeds: most blanks
// stand in runs of indentation.
inline void CodeWalk::pass_blanks() {
    do {
        line_ += *p_ == '\n';
        ++p_;
    } while (is_blank(*p_));
}

// Takes one token of code, or passes a run of blanks or the opening of a comment or literal
// (false then).
bool CodeWalk::next_in_code(CodeToken& token) {
    const char c = *p_;
    if (is_blank(c)) {
        pass_blanks();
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
    if (c == '\\' && backslash_in_code(token)) return true;
    const char* start = p_;
    if (is_digit(c)) {
        const bool hex = opens_hex_number(p_);
        p_ += hex ? 2 : 1;
        while (hex ? is_ident_char(*p_) : is_digit(*p_)) ++p_;
    } else {
        ++p_;
    }
    const std::string_view text(start, static_cast<size_t>(p_ - start));
    token = CodeToken{is_digit(c) ? CODE_NUMBER : CODE_MARK, text, text, line_};
    return true;
}

namespace {

// The lines of the places of one piece, asked in their order: each line feed is counted
// once.
class PieceLines {
public:
    explicit PieceLines(const CodeToken& piece) : counted_(piece.text.data()), line_(piece.line) {}
    int64_t at(const char* place) {
        line_ += count_line_feeds(counted_, place);
        counted_ = place;
        return line_;
    }

private:
    const char* counted_;  // the line feeds before it are counted in line_
    int64_t line_;
};

// The "#NAME"s of a whole comment: a "#" opens one where a name follows it (no name
// holds a "#", nor a byte that ends the comment).
void hash_names_inside(const CodeToken& piece, std::vector<CodeToken>& words,
                       const std::function<bool(std::string_view)>& wanted) {
    PieceLines lines(piece);
    const char* end = piece.text.data() + piece.text.size();
    for (const char* at = piece.text.data();;) {
        at = static_cast<const char*>(std::memchr(at, '#', static_cast<size_t>(end - at)));
        if (at == nullptr) return;
        const size_t length = hash_name_length(++at);
        if (length == 0) continue;
        const std::string_view name(at, length);
        if (!wanted || wanted(name)) {
            words.push_back(CodeToken{CODE_HASH_NAME, name, name, lines.at(at)});
        }
        at += length;
    }
}

// The words of a whole literal: a backslash takes the byte after it, and a word runs
// over its name bytes and dots (no word holds a byte that ends the literal).
void literal_words_inside(const CodeToken& piece, std::vector<CodeToken>& words,
                          const std::function<bool(std::string_view)>& wanted) {
    PieceLines lines(piece);
    const char* end = piece.text.data() + piece.text.size();
    for (const char* p = piece.text.data(); p < end;) {
        if (*p == '\\') {
            p += p[1] == '\0' ? 1 : 2;
            continue;
        }
        if (!is_ident_start(*p)) {
            ++p;
            continue;
        }
        const char* word = p;
        const char* name = nullptr;
        p = word_end(p, name);
        const std::string_view named(name, static_cast<size_t>(p - name));
        if (!wanted || wanted(named)) {
            words.push_back(CodeToken{CODE_LITERAL_WORD,
                                      std::string_view(word, static_cast<size_t>(p - word)), named,
                                      lines.at(word)});
        }
    }
}

}  // namespace

void CodeWalk::words_inside(const CodeToken& piece, std::vector<CodeToken>& words,
                            const std::function<bool(std::string_view)>& wanted) {
    if (piece.kind == CODE_COMMENT) return hash_names_inside(piece, words, wanted);
    literal_words_inside(piece, words, wanted);
}

}  // namespace tovrin
