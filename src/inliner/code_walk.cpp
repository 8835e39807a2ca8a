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

// Takes one step of the rules of where the walk stands: true with a token, or false
// having passed a byte or two or a run of blanks, or having left a comment or literal.
bool CodeWalk::step(CodeToken& token) {
    switch (inside_) {
        case IN_CODE: return next_in_code(token);
        case IN_LINE_COMMENT:
        case IN_BLOCK_COMMENT: return next_in_comment(token);
        case IN_STRING:
        case IN_CHAR:
        case IN_TEXT_BLOCK: return next_in_literal(token);
    }
    return false;
}

// The identifier token that opens at the cursor, by the scanner's rules; in code, one
// that goes on past a unicode escape is an escaped word.
void CodeWalk::word(CodeToken& token, CodeKind kind) {
    const char* start = p_;
    const char* name = p_;
    for (;;) {
        while (is_name_char(*p_)) ++p_;
        if (*p_ != '.') break;
        name = ++p_;
    }
    if (*p_ == '\\' && kind == CODE_WORD && escaped_word(token, start)) return;
    token = CodeToken{kind, std::string_view(start, static_cast<size_t>(p_ - start)),
                      std::string_view(name, static_cast<size_t>(p_ - name)), line_};
}

// Where the word that a unicode escape at `at` in code goes on begins: the escape
// itself, or the word whose bytes stand right before it, which next_word() may have
// passed. The run of identifier characters there is taken again by the rules of code
// (a number, then a word), and a "#NAME" is no word.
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

// Every line feed before a token is one next() counts, once.
int64_t CodeWalk::line_of(const char* at) {
    counted_line_ += count_line_feeds(counted_, at);
    counted_ = at;
    return counted_line_;
}

namespace {

// The bytes whose rules do more than pass them, for each place the walk may stand
// besides the identifier characters: in code, what opens a comment, literal or
// "#NAME", and a backslash, which may begin a unicode escape; in a line comment, its end and "#";
// in a block comment, "*" and "#"; in a literal, its end, an escape and either quote.
enum MarkedSet { MARKED_CODE, MARKED_LINE_COMMENT, MARKED_BLOCK_COMMENT, MARKED_LITERAL };

const AsciiSet& marked_bytes(MarkedSet which) {
    static const auto sets = [] {
        struct Sets {
            AsciiSet of[4];
        } made;
        for (const char c : {'/', '"', '\'', '#', '\\'}) made.of[MARKED_CODE].add(c);
        for (const char c : {'\n', '#'}) made.of[MARKED_LINE_COMMENT].add(c);
        for (const char c : {'*', '#'}) made.of[MARKED_BLOCK_COMMENT].add(c);
        for (const char c : {'\n', '\\', '"', '\''}) made.of[MARKED_LITERAL].add(c);
        return made;
    }();
    return sets.of[which];
}

const AsciiSet& dot_byte() {
    static const AsciiSet dot = [] {
        AsciiSet set;
        set.add('.');
        return set;
    }();
    return dot;
}

}  // namespace

void CodeWalk::load_block(const char* base) {
    block_ = Block{};
    block_.base = base;
    const size_t available = static_cast<size_t>(end_ - base);
    const NameMasks m =
        available >= 64 ? names_in_block_(base) : classify_for_names(base, available);
    block_.opening[MARKED_CODE] = m.ident;
    block_.opening[MARKED_LITERAL] = m.ident & ~m.digit;
    if (base != text_) {
        block_.opening_before[MARKED_CODE] = is_ident_char(base[-1]);
        block_.opening_before[MARKED_LITERAL] = is_ident_start(base[-1]);
    }
}

// The bytes of the block where next_word() must apply the rules of `set`, made once
// for each set a block is looked through with. Past any other byte a step would only
// move on by one. In code the first byte of a run of identifier characters opens a
// token, in a literal the first of a run of bytes that open one.
void CodeWalk::make_stops(int set) {
    Block& b = block_;
    const size_t available = static_cast<size_t>(end_ - b.base);
    const AsciiSet& bytes = marked_bytes(static_cast<MarkedSet>(set));
    const uint64_t opening = b.opening[set];
    uint64_t starts = opening & ~((opening << 1) | uint64_t{b.opening_before[set]});
    if (passing_ != nullptr && starts != 0) starts = starts_not_passed(starts);
    b.stops[set] = (available >= 64 ? marks_in_block_(b.base, bytes)
                                    : classify_for_openers(b.base, available, bytes)) |
                   starts;
    b.stops_made |= 1U << set;
}

// The word starts of `starts` but those of the words that lie whole in the block (where
// word() would take them, whatever the set) and whose names the openings passed turn
// away. A word that opens with a digit (a number in code) stays, as its digits end
// within it; so does a literal's word with another start inside it (after a digit),
// where the walk may come in past an escape: "\\a0x" holds the word "x".
uint64_t CodeWalk::starts_not_passed(uint64_t starts) {
    Block& b = block_;
    if (!b.dots_made) {
        const size_t available = static_cast<size_t>(end_ - b.base);
        b.dots = available >= 64 ? marks_in_block_(b.base, dot_byte())
                                 : classify_for_openers(b.base, available, dot_byte());
        b.dots_made = true;
    }
    const uint64_t ident = b.opening[MARKED_CODE];
    uint64_t passed = 0;
    for (uint64_t left = starts & b.opening[MARKED_LITERAL]; left != 0;) {
        const int start = lowest_bit(left);
        const uint64_t beyond = ~ident >> start;
        if (beyond == 0) break;  // the word goes on past the block
        const int end = start + lowest_bit(beyond);
        const uint64_t word = (uint64_t{1} << end) - (uint64_t{1} << start);
        left &= ~word;
        if ((starts & word) != uint64_t{1} << start) continue;
        // A "." the kernel marks wrongly (sse2 marks every byte) only shortens the
        // name looked at, and a name under two bytes is never passed.
        const uint64_t dots = b.dots & word;
        const int name = dots != 0 ? highest_bit(dots) + 1 : start;
        const size_t length = static_cast<size_t>(end - name);
        if (length >= 2 && !passing_->has(b.base[name], b.base[name + 1], length)) passed |= word;
    }
    return starts & ~passed;
}

namespace {

constexpr MarkedSet SET_OF[] = {MARKED_CODE,    MARKED_LINE_COMMENT, MARKED_BLOCK_COMMENT,
                                MARKED_LITERAL, MARKED_LITERAL,      MARKED_LITERAL};

}  // namespace

// Where next_word() must next apply the rules, from the cursor on: a byte marked for
// where the walk stands, or the end of the text. The byte at the cursor, where the
// last step ended, may open a token within a run too: a number's digits end within
// one, and so does a "#NAME" at a dot.
inline const char* CodeWalk::next_stop() {
    const int set = SET_OF[inside_];
    uint64_t at_cursor = ~uint64_t{0};
    for (size_t at = static_cast<size_t>(p_ - text_);; at = (at | 63) + 1) {
        const char* base = text_ + (at & ~size_t{63});
        if (base >= end_) return end_;
        if (base != block_.base) load_block(base);
        if ((block_.stops_made >> set & 1) == 0) make_stops(set);
        const uint64_t from = uint64_t{1} << (at & 63);
        const uint64_t stops =
            (block_.stops[set] | (block_.opening[set] & from & at_cursor)) & ~(from - 1);
        if (stops != 0) {
            const char* stop = base + lowest_bit(stops);
            return stop < end_ ? stop : end_;
        }
        at_cursor = 0;
    }
}

bool CodeWalk::next_word(CodeToken& token) {
    if (end_ == nullptr) {
        end_ = p_ + std::strlen(p_);
        counted_ = text_;
        const BlockClassifier kernel = chosen_block_classifier();
        names_in_block_ = kernel.names;
        marks_in_block_ = kernel.openers;
    }
    for (;;) {
        p_ = next_stop();
        if (p_ == end_) return false;
        if (step(token) && token.kind != CODE_NUMBER && token.kind != CODE_MARK) {
            token.line = 0;
            return true;
        }
    }
}

}  // namespace tovrin
