// Pass 1: finds "final int NAME = NUMBER;" shaped declarations in the token stream.
//
// The walk skips ahead between the places that can matter: while neither "final" nor
// "int" has been seen, every token leaves the collector's state as it is, so only a
// comment opener or one of those two keywords needs a look. From a keyword on, tokens
// are read one by one until the state is clear again.
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "inliner/constant_inliner.h"
#include "inliner/side_by_side.h"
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
// The search for "*/" begins at the star of "/*", so "/*/" is a whole comment.
const char* skip_comment(const char* slash, const char* end) {
    if (slash[1] == '/') {
        const void* feed = std::memchr(slash, '\n', static_cast<size_t>(end - slash));
        return feed != nullptr ? static_cast<const char*>(feed) : end;
    }
    if (slash[1] != '*') return slash + 1;
    for (const char* star = slash + 1; star != nullptr;) {
        if (star[1] == '/') return star + 2;
        star = static_cast<const char*>(
            std::memchr(star + 1, '*', static_cast<size_t>(end - star - 1)));
    }
    return end;
}

// Line of a place in the text, counted on from the last place asked about.
class LineCounter {
public:
    LineCounter(const char* at, int64_t line) : at_(at), line_(line) {}
    int64_t line_at(const char* p) {
        line_ += p >= at_ ? count_line_feeds(at_, p) : -count_line_feeds(p, at_);
        at_ = p;
        return line_;
    }

private:
    const char* at_;
    int64_t line_;
};

using Records = std::vector<std::unique_ptr<ConstantDef>>;

// The records a walk appends to, with where each declaration's ";" stands.
struct Table {
    Records& defs;
    std::vector<const char*>& semicolons;
    size_t size() const { return defs.size(); }
};

// Reads on from a candidate name: "=", one whole number token, ";". Appends a record
// when all three follow; otherwise the tokens read are used up and nothing remains.
void collect_declaration(Scanner& scanner, std::string_view name, int64_t lines_before,
                         Table into) {
    if (scanner.scan() != TK_ASSIGN) return;
    if (scanner.scan() != TK_NUMBER || scanner.piece()) return;
    std::string_view value = token_text(scanner);
    if (scanner.scan() != TK_SEMICOLON) return;

    auto def = std::make_unique<ConstantDef>();
    std::memcpy(def->name, name.data(), name.size());
    std::memcpy(def->value, value.data(), value.size());
    def->line = lines_before + scanner.lineno;
    into.defs.push_back(std::move(def));
    into.semicolons.push_back(scanner.cursor - 1);
}

// Reads tokens through the keyword rows and appends a record for every declaration.
// With `until_clear`, returns at the first token that leaves the state clear.
void collect_tokens(Scanner& scanner, int64_t lines_before, bool until_clear, Table into) {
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
            collect_declaration(scanner, token, lines_before, into);
        }
        final_seen = false;
        int_seen = false;
        if (until_clear) return;
    }
}

// A place where a walk lands after passing a comment or the tokens from a keyword
// on, with the number of records the walk had made by then.
struct Landing {
    const char* at;
    size_t records;
};

// The skip-ahead walk, with lines counted from the line it starts on as line 1.
// Between its steps the collector's state is clear, so where the walk goes from a
// place depends on that place alone: two walks that land on one place go on alike
// from there.
class Walk {
public:
    Walk(const char* text, const char* end, const char* from, Table into)
        : text_(text), end_(end), p_(from), lines_(from, 1), into_(into) {}

    int64_t line_at(const char* p) { return lines_.line_at(p); }

    // Walks on until it stands at or past `pause`, noting the first places where it
    // lands if asked: the first walk meets the second near where the second began.
    void walk_to(const char* pause, std::vector<Landing>* landings) {
        while (p_ < pause && p_ < end_) {
            if (step() && landings != nullptr && landings->size() < MAX_LANDINGS) {
                landings->push_back({p_, into_.size()});
            }
        }
    }

    // Walks on until it lands where another walk landed; returns the index of that
    // landing. When it passes the last one noted instead, it walks on alone to the
    // end of the text and returns the number of landings.
    size_t walk_to_landing_of(const std::vector<Landing>& landings) {
        size_t i = 0;
        while (p_ < end_ && i < landings.size()) {
            if (!step()) continue;
            while (i < landings.size() && landings[i].at < p_) ++i;
            if (i < landings.size() && landings[i].at == p_) return i;
        }
        walk_to(end_, nullptr);
        return landings.size();
    }

    static constexpr size_t MAX_LANDINGS = 4096;

private:
    // Past the next 64 bytes, or past the first comment or keyword in them; true when
    // the walk jumped past a comment or a keyword's tokens.
    bool step() {
        const char* p = p_;
        const CollectorMasks m = classify_for_collector(p, static_cast<size_t>(end_ - p));
        const bool ident_before = p != text_ && is_ident_char(p[-1]);
        const bool digit_before = p != text_ && is_digit(p[-1]);
        const uint64_t ident_prev = (m.ident << 1) | (ident_before ? 1 : 0);
        const uint64_t digit_prev = (m.digit << 1) | (digit_before ? 1 : 0);
        uint64_t stops = m.slash | (m.f_or_i & (~ident_prev | digit_prev));
        p_ = p + 64;
        while (stops != 0) {
            const char* s = p + __builtin_ctzll(stops);
            stops &= stops - 1;
            if (*s == '/') {
                const char* after = skip_comment(s, end_);
                if (after == s + 1) continue;
                p_ = after;
                return true;
            }
            if (!flag_keyword_at(text_, s)) continue;
            Scanner scanner(s);
            scanner.set_mode(MODE_SKIP_COMMENTS);
            collect_tokens(scanner, lines_.line_at(s) - 1, true, into_);
            p_ = scanner.cursor;
            return true;
        }
        return false;
    }

    const char* text_;
    const char* end_;
    const char* p_;
    LineCounter lines_;
    Table into_;
};

// Below this many bytes a second walk costs more than it saves.
constexpr size_t PARALLEL_TEXT_SIZE = size_t{4} << 20;

}  // namespace

void ConstantInliner::collect_constants() {
    collect_constants(text + std::strlen(text));
}

// On a large text a second walk starts at a line in the middle, as though the text
// began there, while the first walks up to it. The first then walks on until it
// lands where the second landed, and takes the second's records from there on.
void ConstantInliner::collect_constants(const char* end) {
    const size_t size = static_cast<size_t>(end - text);
    const void* feed =
        size < PARALLEL_TEXT_SIZE ? nullptr : std::memchr(text + size / 2, '\n', size - size / 2);
    Walk first(text, end, text, Table{defs, semicolons_});
    if (feed == nullptr) {
        first.walk_to(end, nullptr);
        return;
    }
    const char* middle = static_cast<const char*>(feed) + 1;
    Records second_records;
    std::vector<const char*> second_semicolons;
    std::vector<Landing> second_landings;
    run_side_by_side([&] { first.walk_to(middle, nullptr); },
                     [&] {
                         // Filled here and handed over at the end, so that the two
                         // threads write to no memory they share while they run.
                         Records records;
                         std::vector<const char*> semicolons;
                         std::vector<Landing> landings;
                         Walk second(text, end, middle, Table{records, semicolons});
                         second.walk_to(end, &landings);
                         second_records = std::move(records);
                         second_semicolons = std::move(semicolons);
                         second_landings = std::move(landings);
                     });
    const int64_t lines_before_middle = first.line_at(middle) - 1;
    const size_t met = first.walk_to_landing_of(second_landings);
    if (met == second_landings.size()) return;
    for (size_t i = second_landings[met].records; i < second_records.size(); ++i) {
        second_records[i]->line += lines_before_middle;
        defs.push_back(std::move(second_records[i]));
        semicolons_.push_back(second_semicolons[i]);
    }
}

void ConstantInliner::collect_constants_stepwise() {
    Scanner scanner(text);
    scanner.set_mode(MODE_SKIP_COMMENTS);
    collect_tokens(scanner, 0, false, Table{defs, semicolons_});
}

}  // namespace tovrin
