// Pass 1: finds "final int NAME = NUMBER;" shaped declarations in the token stream.
//
// The walk skips ahead between the places that can matter: while neither "final" nor
// "int" has been seen, every token leaves the collector's state as it is, so only a
// comment opener or one of those two keywords needs a look. From a keyword on, tokens
// are read one by one until the state is clear again.
#include "inliner/collector.h"

#include <cstdint>
#include <string_view>

#include "scanner/byte_class.h"
#include "scanner/compiler.h"
#include "scanner/scanner.h"
#include "scanner/text_search.h"
#include "scanner/token_rules.h"

namespace tovrin {

namespace {

enum Keyword { KW_NONE, KW_FINAL, KW_INT, KW_OTHER_MODIFIER };

// Only whole tokens can be keywords, so a piece of an over-long run never is.
Keyword modifier_keyword(std::string_view token, bool piece) {
    if (piece) return KW_NONE;
    if (token == "final") return KW_FINAL;
    if (token == "int") return KW_INT;
    if (token == "private" || token == "protected" || token == "public" || token == "static") {
        return KW_OTHER_MODIFIER;
    }
    return KW_NONE;
}

std::string_view token_text(const Scanner& scanner) {
    return std::string_view(scanner.token_start(),
                            static_cast<size_t>(scanner.cursor - scanner.token_start()));
}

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

// The walk over one text: where it is, and the tables it fills.
class Collector {
public:
    Collector(const char* text, ConstantTable& defs) : text_(text), defs_(defs) {}

    void collect_in(size_t length);

private:
    void collect_tokens(Scanner& scanner);
    void collect_declaration(Scanner& scanner, std::string_view name);

    const char* text_;
    ConstantTable& defs_;
    // The scanners of the walk start mid-text, so their line numbers are wrong. A
    // record's line is that of its ";": one more than the line feeds before it,
    // counted from the last record's ";" on, so each byte once.
    const char* counted_ = text_;
    int64_t line_ = 1;
};

// Classifies the text 64 bytes at a time for the places that can matter: a slash that
// may open a comment, which is skipped whole, and "fin" or "int", where a token walk
// begins if a keyword does. Offsets keep every pointer formed within the text.
void Collector::collect_in(size_t length) {
    const auto collector_in_block = fastest_block_classifier().collector;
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
            Scanner scanner(s);
            scanner.set_mode(MODE_SKIP_COMMENTS);
            collect_tokens(scanner);
            next = static_cast<size_t>(scanner.cursor - text_);
            break;
        }
        at = next;
    }
}

// Reads tokens from a keyword on until the state is clear again: the keyword test
// first, then a candidate name when both "final" and "int" have been seen.
void Collector::collect_tokens(Scanner& scanner) {
    bool final_seen = false;
    bool int_seen = false;
    for (TokenKind kind = scanner.scan(); kind != TK_END; kind = scanner.scan()) {
        std::string_view token = token_text(scanner);
        switch (modifier_keyword(token, scanner.piece())) {
            case KW_FINAL: final_seen = true; continue;
            case KW_INT: int_seen = true; continue;
            case KW_OTHER_MODIFIER: continue;
            case KW_NONE: break;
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

    line_ += count_line_feeds(counted_, scanner.token_start());
    counted_ = scanner.token_start();
    defs_.push_back(ConstantDef{name, line_, value});
}

}  // namespace

void collect_declarations(const char* text, size_t length, ConstantTable& defs) {
    Collector(text, defs).collect_in(length);
}

}  // namespace tovrin
