// Pass 1: finds "final int NAME = NUMBER;" shaped declarations in the token stream.
//
// The walk skips ahead between the places that can matter: while neither "final" nor
// "int" has been seen, every token leaves the collector's state as it is, so only a
// comment opener or one of those two keywords needs a look. From a keyword on, tokens
// are read one by one until the state is clear again: by a quick walk where they are
// words, "=", a number and ";" parted by blanks, as nearly every declaration is, and
// by the scanner wherever the quick walk cannot be sure.
#include "inliner/collector.h"

#include <cstdint>
#include <string_view>

#include "inliner/token_words.h"
#include "scanner/byte_class.h"
#include "scanner/compiler.h"
#include "scanner/scanner.h"
#include "scanner/text_search.h"
#include "scanner/token_rules.h"

namespace tovrin {

namespace {

// Whether the whole token "final" or "int" begins at `p`, which holds "fin" or "int".
bool keyword_at(const char* text, const char* p) {
    const char* word = p[0] == 'f' ? "final" : "int";
    size_t length = 0;
    // Byte by byte, so that the text's terminating zero stops the comparison.
    for (; word[length] != '\0'; ++length) {
        if (p[length] != word[length]) return false;
    }
    return !is_ident_char(p[length]) && token_begins_at(text, p);
}

// Where the blanks that begin at `p` end, adding the line feeds among them to `feeds`.
// The terminating zero is no blank.
const char* after_blanks(const char* p, int64_t& feeds) {
    int64_t here = 0;  // not `feeds`, which the text's bytes might alias
    for (; is_blank(*p); ++p) here += *p == '\n';
    feeds += here;
    return p;
}

// The length of the whole identifier (word_length) or number (number_length) token
// that opens at `p`, by the scanner's rules; 0 when none opens there, or when its run
// is longer than a token, which the scanner takes in pieces.
size_t word_length(const char* p) {
    if (!is_ident_start(*p)) return 0;
    size_t n = 1;
    while (n <= MAX_TOKEN_LENGTH && is_ident_char(p[n])) ++n;
    return n <= MAX_TOKEN_LENGTH ? n : 0;
}
size_t number_length(const char* p) {
    if (!is_digit(*p)) return 0;
    const bool hex = opens_hex_number(p);
    size_t n = hex ? 2 : 1;
    while (n <= MAX_TOKEN_LENGTH && (hex ? is_ident_char(p[n]) : is_digit(p[n]))) ++n;
    return n <= MAX_TOKEN_LENGTH ? n : 0;
}

// The walk over one text: where it is, and the tables it fills.
class Collector {
public:
    Collector(const char* text, ConstantTable& defs) : text_(text), defs_(defs) {}

    void collect_in(size_t length);

private:
    const char* walk_from_keyword(const char* s);
    const char* after_words(const char* p, bool& keyword);
    const char* quick_walk(const char* p);
    const char* quick_declaration(std::string_view name, const char* p, const char* keyword,
                                  int64_t feeds);
    void collect_tokens(Scanner& scanner);
    void collect_declaration(Scanner& scanner, std::string_view name);
    void add(std::string_view name, std::string_view value, const char* semicolon, int64_t line);

    const char* text_;
    ConstantTable& defs_;
    // The scanners of the walk start mid-text, so their line numbers are wrong. A
    // record's line is that of its ";": one more than the line feeds before it,
    // counted from the last place counted on, so each byte once. `line_` is the line
    // of `counted_`.
    const char* counted_ = text_;
    int64_t line_ = 1;
};

// Classifies the text 64 bytes at a time for the places that can matter: a slash that
// may open a comment, which is skipped whole, and "fin" or "int", where a token walk
// begins if a keyword does. Offsets keep every pointer formed within the text.
void Collector::collect_in(size_t length) {
    const auto collector_in_block = chosen_block_classifier().collector;
    for (size_t at = 0; at < length;) {
        const char* const p = text_ + at;
        const CollectorMasks m = length - at >= COLLECTOR_BLOCK_READS
                                     ? collector_in_block(p)
                                     : classify_for_collector(p, length - at);
        size_t next = at + 64;
        for (uint64_t stops = m.slash | m.keyword; stops != 0; stops &= stops - 1) {
            const char* s = p + lowest_bit(stops);
            if (*s == '/' && (s[1] == '/' || s[1] == '*')) {
                next = static_cast<size_t>(comment_end(s) - text_);
                break;
            }
            if (*s == '/' || !keyword_at(text_, s)) continue;
            next = static_cast<size_t>(walk_from_keyword(s) - text_);
            break;
        }
        at = next;
    }
}

// Walks from the keyword at `s` until the state is clear again, and returns where the
// walk ends. After a record, the text that follows is most often the next
// declaration: the words up to its keyword are passed at once, and its walk follows,
// with no search for it.
const char* Collector::walk_from_keyword(const char* s) {
    for (;;) {
        const size_t records = defs_.size();
        const char* after = quick_walk(s);
        if (after == nullptr) {
            Scanner scanner(s);
            scanner.set_mode(MODE_SKIP_COMMENTS);
            collect_tokens(scanner);
            return scanner.cursor;
        }
        if (defs_.size() == records) return after;
        bool keyword = false;
        s = after_words(after, keyword);
        if (!keyword) return s;
    }
}

// Passes the blanks and words from `p`, just after a record's ";", up to a token that
// is not a word or is "final" or "int" (`keyword` set), which it returns. The walk
// between keywords would pass them unseen, as no other word can hold a keyword.
// Counts the line feeds on the way.
const char* Collector::after_words(const char* p, bool& keyword) {
    int64_t feeds = 0;
    for (;;) {
        p = after_blanks(p, feeds);
        const size_t length = word_length(p);
        if (length == 0) break;
        if (declaring_keyword(std::string_view(p, length)) != MOD_NONE) {
            keyword = true;
            break;
        }
        p += length;
    }
    line_ += feeds;
    counted_ = p;
    return p;
}

// The walk of collect_tokens() from the keyword at `p`, over words parted by blanks,
// without a scanner. Returns where the scanner's walk would end, or nullptr where that
// is not sure (another token, a comment, a run longer than a token): the scanner then
// reads from `p` on, and nothing has been recorded.
const char* Collector::quick_walk(const char* p) {
    const char* const keyword = p;
    bool final_seen = false;
    bool int_seen = false;
    int64_t feeds = 0;
    for (;; p = after_blanks(p, feeds)) {
        const size_t length = word_length(p);
        if (length == 0) return nullptr;
        const std::string_view word(p, length);
        p += length;
        switch (modifier_of(word)) {
            case MOD_FINAL: final_seen = true; continue;
            case MOD_INT: int_seen = true; continue;
            case MOD_PRIVATE:
            case MOD_OTHER: continue;
            case MOD_NONE: break;
        }
        if (!final_seen || !int_seen) return p;
        return quick_declaration(word, p, keyword, feeds);
    }
}

// The look-ahead of collect_declaration() from the end of the candidate `name`, when
// it succeeds: returns where it ends, after its record is added; nullptr otherwise.
// `feeds` line feeds stand between the walk's first keyword, at `keyword`, and `p`.
const char* Collector::quick_declaration(std::string_view name, const char* p, const char* keyword,
                                         int64_t feeds) {
    p = after_blanks(p, feeds);
    if (*p != '=') return nullptr;
    p = after_blanks(p + 1, feeds);
    const size_t length = number_length(p);
    if (length == 0) return nullptr;
    const std::string_view value(p, length);
    p = after_blanks(p + length, feeds);
    if (*p != ';') return nullptr;
    if (counted_ != keyword) feeds += count_line_feeds(counted_, keyword);
    add(name, value, p, line_ + feeds);
    return p + 1;
}

// Reads tokens from a keyword on until the state is clear again: the keyword test
// first, then a candidate name when both "final" and "int" have been seen.
void Collector::collect_tokens(Scanner& scanner) {
    bool final_seen = false;
    bool int_seen = false;
    for (TokenKind kind = scanner.scan(); kind != TK_END; kind = scanner.scan()) {
        std::string_view token = token_text(scanner);
        // Only whole tokens can be modifiers, so a piece of an over-long run never is.
        switch (scanner.piece() ? MOD_NONE : modifier_of(token)) {
            case MOD_FINAL: final_seen = true; continue;
            case MOD_INT: int_seen = true; continue;
            case MOD_PRIVATE:
            case MOD_OTHER: continue;
            case MOD_NONE: break;
        }
        if (final_seen && int_seen && kind == TK_IDENT && !scanner.piece()) {
            collect_declaration(scanner, token);
        }
        return;
    }
}

// Reads on from a candidate name: "=", one whole number token, ";". Appends a record
// when all three follow; otherwise the tokens read are used up and nothing remains.
void Collector::collect_declaration(Scanner& scanner, std::string_view name) {
    if (scanner.scan() != TK_ASSIGN) return;
    if (scanner.scan() != TK_NUMBER || scanner.piece()) return;
    std::string_view value = token_text(scanner);
    if (scanner.scan() != TK_SEMICOLON) return;
    add(name, value, scanner.token_start(),
        line_ + count_line_feeds(counted_, scanner.token_start()));
}

// Appends the record of the declaration whose ";" stands at `semicolon`, on `line`.
void Collector::add(std::string_view name, std::string_view value, const char* semicolon,
                    int64_t line) {
    line_ = line;
    counted_ = semicolon;
    defs_.push_back(ConstantDef::collected(name, line_, value));
}

}  // namespace

// A declaration takes at least 14 bytes ("final int A=1;"), which bounds the number of
// records ahead: the table is made that large once, and only the pages its records
// fill are ever touched.
void collect_declarations(const char* text, size_t length, ConstantTable& defs) {
    constexpr size_t SHORTEST_DECLARATION = 14;
    defs.try_reserve(defs.size() + length / SHORTEST_DECLARATION + 1);
    Collector(text, defs).collect_in(length);
    defs.shrink_to_fit();
}

}  // namespace tovrin
