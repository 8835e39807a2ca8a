// Pass 1: finds "final int NAME = NUMBER;" shaped declarations in the token stream.
//
// The walk skips ahead between the places that can matter: while neither "final" nor
// "int" has been seen, every token leaves the collector's state as it is, so only a
// comment opener or one of those two keywords needs a look. From a keyword on, tokens
// are read one by one until the state is clear again.
#include <cstring>
#include <string_view>

#include "inliner/constant_inliner.h"
#include "scanner/byte_class.h"
#include "scanner/text_search.h"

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

// Whether the whole token "final" or "int" begins at `p`. A token begins at an
// identifier character that opens its run, or at the first non-digit of a run
// opened by decimal digits ("1final" is a number and then "final").
bool flag_keyword_at(const char* text, const char* p) {
    const char* word = p[0] == 'f' ? "final" : "int";
    size_t length = 0;
    // Byte by byte, so that the text's terminating zero stops the comparison.
    for (; word[length] != '\0'; ++length) {
        if (p[length] != word[length]) return false;
    }
    if (is_ident_char(p[length])) return false;
    const char* run = p;
    while (run != text && is_digit(run[-1])) --run;
    return run == text || !is_ident_char(run[-1]);
}

// Past the comment that opens at `slash`, or just past the slash when none does.
// The search for "*/" begins at the star of "/*", so "/*/" is a whole comment. It
// looks for the slash, which is rare inside comments, where stars are not.
const char* skip_comment(const char* slash, const char* end) {
    if (slash[1] == '/') {
        const void* feed = std::memchr(slash, '\n', static_cast<size_t>(end - slash));
        return feed != nullptr ? static_cast<const char*>(feed) : end;
    }
    if (slash[1] != '*') return slash + 1;
    for (const char* close = slash + 2; close < end; ++close) {
        close = static_cast<const char*>(std::memchr(close, '/', static_cast<size_t>(end - close)));
        if (close == nullptr) break;
        if (close[-1] == '*') return close + 1;
    }
    return end;
}

}  // namespace

void ConstantInliner::collect_constants() {
    collect_constants(text + std::strlen(text));
}

void ConstantInliner::collect_constants(const char* end) {
    const size_t first_def = defs.size();
    const size_t first_semicolon = semicolons_.size();
    const auto collector_in_block = fastest_block_classifier().collector;
    for (const char* p = text; p < end;) {
        const CollectorMasks m = static_cast<size_t>(end - p) >= COLLECTOR_BLOCK_READS
                                     ? collector_in_block(p)
                                     : classify_for_collector(p, static_cast<size_t>(end - p));
        uint64_t stops = m.slash | m.keyword;
        const char* next = p + 64;
        while (stops != 0) {
            const char* s = p + __builtin_ctzll(stops);
            stops &= stops - 1;
            if (*s == '/') {
                const char* after = skip_comment(s, end);
                if (after == s + 1) continue;
                next = after;
                break;
            }
            if (!flag_keyword_at(text, s)) continue;
            Scanner scanner(s);
            scanner.set_mode(MODE_SKIP_COMMENTS);
            collect_tokens(scanner, true);
            next = scanner.cursor;
            break;
        }
        p = next;
    }
    // The scanners above start mid-text, so their line numbers are wrong. A record's
    // line is that of its ";": one more than the line feeds before it. Counted here,
    // they cost one count for each record instead of one for each keyword met.
    int64_t line = 1;
    const char* counted = text;
    for (size_t i = 0; first_def + i < defs.size(); ++i) {
        const char* semicolon = semicolons_[first_semicolon + i];
        line += count_line_feeds(counted, semicolon);
        counted = semicolon;
        defs[first_def + i]->line = line;
    }
}

void ConstantInliner::collect_constants_stepwise() {
    Scanner scanner(text);
    scanner.set_mode(MODE_SKIP_COMMENTS);
    collect_tokens(scanner, false);
}

void ConstantInliner::collect_tokens(Scanner& scanner, bool until_clear) {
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
        final_seen = false;
        int_seen = false;
        if (until_clear) return;
    }
}

// Reads on from a candidate name: "=", one whole number token, ";". Appends a record
// when all three follow; otherwise the tokens read are used up and nothing remains.
// The record's line is the scanner's.
void ConstantInliner::collect_declaration(Scanner& scanner, std::string_view name) {
    if (scanner.scan() != TK_ASSIGN) return;
    if (scanner.scan() != TK_NUMBER || scanner.piece()) return;
    std::string_view value = token_text(scanner);
    if (scanner.scan() != TK_SEMICOLON) return;

    auto def = std::make_unique<ConstantDef>();
    std::memcpy(def->name, name.data(), name.size());
    std::memcpy(def->value, value.data(), value.size());
    def->line = scanner.lineno;
    defs.push_back(std::move(def));
    semicolons_.push_back(scanner.cursor - 1);
}

}  // namespace tovrin
