#include "inliner/block_rewrite.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "inliner/name_index.h"
#include "scanner/byte_class.h"
#include "scanner/compiler.h"
#include "scanner/scanner.h"
#include "scanner/text_search.h"
#include "scanner/token_rules.h"

namespace tovrin {

namespace {

// The bytes [from, to) of the text, as offsets from its first byte.
struct ByteRange {
    size_t from;
    size_t to;
};

// Where the token walk stands between drops: the offset of its next token, the line
// it is on.
struct WalkPosition {
    size_t at;
    int64_t line;
};

// A scanner standing where the walk begins the token that first ends on `line`: where
// the walk stands when `line` is its own; otherwise at the blank run that holds `feed`,
// the line feed that reaches `line`, for only blanks lie between them and a token of
// the walk begins where a blank run does.
Scanner scanner_before(const char* text, WalkPosition pos, int64_t line, const char* feed) {
    const char* start = text + pos.at;
    int64_t start_line = pos.line;
    if (feed != nullptr) {
        const char* run = feed;
        while (run != start && is_blank(run[-1])) --run;
        start_line = line - count_line_feeds(run, feed + 1);
        start = run;
    }
    Scanner scanner(start);
    scanner.set_mode(MODE_RAW);
    scanner.lineno = start_line;
    return scanner;
}

// The drop of next_drop() where the walk stands on the line feed that ends the line
// before `line`, as it does after the drop of the line before, and that line feed is
// followed by blanks and then a token on `line`: the walk's token there is the blank
// run from that line feed, and the drop runs from it to the end of `line`. False,
// with nothing moved, for anything else, which the walk itself settles: another line
// feed among the blanks, or a blank run longer than a token.
bool next_line_drop(const char* text, size_t length, int64_t line, WalkPosition& pos,
                    ByteRange& drop) {
    if (line != pos.line + 1 || text[pos.at] != '\n') return false;
    const char* p = text + pos.at + 1;
    const char* const limit = text + std::min(pos.at + MAX_TOKEN_LENGTH, length);
    while (p != limit && is_blank(*p) && *p != '\n') ++p;
    if (p == limit || *p == '\n') return false;
    const void* feed = std::memchr(p, '\n', length - static_cast<size_t>(p - text));
    const size_t end =
        feed != nullptr ? static_cast<size_t>(static_cast<const char*>(feed) - text) : length;
    drop = {pos.at, end};
    pos = {end, line};
    return true;
}

// The ";" that ends the declaration `def` was collected from, when it is a collected
// record of this text; nullptr for any other record.
const char* semicolon_of(const char* text, size_t length, const ConstantDef& def) {
    const auto value = reinterpret_cast<uintptr_t>(def.value().data());
    const auto begin = reinterpret_cast<uintptr_t>(text);
    if (!def.is_collected() || value < begin || value - begin >= length) return nullptr;
    Scanner scanner(text + (value - begin) + def.value().size());
    scanner.set_mode(MODE_SKIP_COMMENTS);
    return scanner.scan() == TK_SEMICOLON ? scanner.token_start() : nullptr;
}

// The line feed that reaches `def`'s line, a later one than the walk's at `pos`: the
// last before its ";" for a collected record, which is on that line, so that only
// that line is read; counted from `pos` for any other. nullptr when the text has no
// such line.
const char* feed_reaching(const char* text, size_t length, const ConstantDef& def,
                          WalkPosition pos) {
    const char* const from = text + pos.at;
    const char* semicolon = semicolon_of(text, length, def);
    if (semicolon == nullptr || semicolon < from) {
        return find_line_feed(from, text + length, def.line() - pos.line);
    }
    while (semicolon != from && semicolon[-1] != '\n') --semicolon;
    return semicolon != from ? semicolon - 1 : nullptr;
}

// The drop of `def`, whose declaration ends on its line: the token that first ends on
// that line after `pos`, and the rest of the line. Moves `pos` past it. False when no
// later token ends on that line, so that neither this record nor any later one drops
// anything.
bool next_drop(const char* text, size_t length, const ConstantDef& def, WalkPosition& pos,
               ByteRange& drop) {
    const int64_t line = def.line();
    if (line < pos.line) return false;
    if (next_line_drop(text, length, line, pos, drop)) return true;
    const char* feed = nullptr;
    if (line > pos.line) {
        feed = feed_reaching(text, length, def, pos);
        if (feed == nullptr) return false;
    }
    Scanner scanner = scanner_before(text, pos, line, feed);
    do {
        scanner.scan();
    } while (scanner.lineno < line);
    if (scanner.lineno != line) return false;
    scanner.skip_line();
    drop = {static_cast<size_t>(scanner.token_start() - text),
            static_cast<size_t>(scanner.cursor - text)};
    pos = {drop.to, line};
    return true;
}

// Appends stretches of the text with every whole-token name replaced by its value.
// Runs of identifier characters are found and measured 64 bytes at a time, and
// looked up only when the index's filters let their bytes through.
class Replacer {
public:
    Replacer(const char* text, NameIndex& index, std::vector<TextSpan>& output)
        : text_(text),
          index_(index),
          output_(output),
          names_in_block_(chosen_block_classifier().names),
          openers_in_block_(chosen_block_classifier().openers) {}

    void stretch(size_t from, size_t to) {
        copied_ = from;
        if (!index_.empty()) {
            size_t pending = NO_RUN;
            for (size_t at = from; at < to; at += 64) pending = block(at, to, pending);
            // A run that filled the last block ends where the stretch does.
            if (pending != NO_RUN) replace_run(pending, to);
        }
        append(text_ + copied_, to - copied_);
    }

    // Appends [from, to) as it stands.
    void verbatim(size_t from, size_t to) { append(text_ + from, to - from); }

private:
    static constexpr size_t NO_RUN = SIZE_MAX;

    size_t block(size_t at, size_t to, size_t pending);
    uint64_t looked_at(const char* p, size_t available, const NameMasks& m, uint64_t starts) const;
    void replace_run(size_t start, size_t end);
    void append(const char* data, size_t size);

    const char* text_;
    NameIndex& index_;
    std::vector<TextSpan>& output_;
    NameMasks (*names_in_block_)(const char*);
    uint64_t (*openers_in_block_)(const char*, const AsciiSet&);
    size_t copied_ = 0;  // where the text not yet appended begins
};

// Handles the runs of the 64 bytes at `at` (fewer at the stretch's end, which no run
// crosses). `pending` is where a run that goes on from earlier blocks began, or
// NO_RUN; returns the same for the next block, or for the stretch's end when this
// block is its last.
size_t Replacer::block(size_t at, size_t to, size_t pending) {
    const char* const p = text_ + at;
    const NameMasks m = to - at >= 64 ? names_in_block_(p) : classify_for_names(p, to - at);
    if (pending != NO_RUN) {
        const uint64_t after_run = ~m.ident;
        if (after_run == 0) return pending;
        replace_run(pending, at + static_cast<size_t>(lowest_bit(after_run)));
    }
    const bool ident_before = at != 0 && is_ident_char(p[-1]);
    const bool ident_after = to - at > 64 && is_ident_char(p[64]);
    const uint64_t starts = m.ident & ~((m.ident << 1) | (ident_before ? 1 : 0));
    // Bit i is set where byte i is the last of its run.
    const uint64_t ends = m.ident & ~((m.ident >> 1) | (uint64_t{ident_after} << 63));
    for (uint64_t rest = looked_at(p, to - at, m, starts); rest != 0; rest &= rest - 1) {
        const int bit = lowest_bit(rest);
        const uint64_t run_ends = ends >> bit;
        if (run_ends == 0) return at + static_cast<size_t>(bit);  // the last run goes on
        replace_run(at + static_cast<size_t>(bit),
                    at + static_cast<size_t>(bit + lowest_bit(run_ends)) + 1);
    }
    return NO_RUN;
}

// The runs worth measuring, of the 64 bytes at `p` of which `available` belong to the
// stretch: each run that digits open, for a name may follow the number, and each run
// whose first two bytes may begin a name. Most do not: those whose first byte begins
// no name are put aside for the whole block at once, and the rest are tried one by
// one, which is too irregular for a branch to guess, so the test takes none.
uint64_t Replacer::looked_at(const char* p, size_t available, const NameMasks& m,
                             uint64_t starts) const {
    uint64_t looked = starts & m.digit;
    uint64_t rest = starts & ~m.digit;
    if (rest == 0) return looked;
    rest &= available >= 64 ? openers_in_block_(p, index_.openers())
                            : classify_for_openers(p, available, index_.openers());
    for (; rest != 0; rest &= rest - 1) {
        const int bit = lowest_bit(rest);
        looked |= uint64_t{index_.may_begin(p + bit)} << bit;
    }
    return looked;
}

// Replaces the identifier token in the whole run [start, end), if it is a name.
void Replacer::replace_run(size_t start, size_t end) {
    const char* name = identifier_in_run(text_ + start, text_ + end);
    if (name == nullptr) return;
    const size_t length = static_cast<size_t>(text_ + end - name);
    // A run longer than a token comes in pieces, none of them a name. The filter comes
    // first, though find() applies it again: over millions of runs its other checks
    // cost more than the second filter costs over the few that pass.
    if (length > MAX_TOKEN_LENGTH || !index_.may_be(name, length)) return;
    const ConstantDef* def = index_.find(std::string_view(name, length));
    if (def == nullptr) return;
    append(text_ + copied_, static_cast<size_t>(name - (text_ + copied_)));
    append(def->value().data(), def->value().size());
    copied_ = end;
}

// Pieces that follow each other in memory are joined, so unchanged text stays one span.
void Replacer::append(const char* data, size_t size) {
    if (size == 0) return;
    if (!output_.empty() && output_.back().data() + output_.back().size() == data) {
        output_.back() = TextSpan(output_.back().data(), output_.back().size() + size);
    } else {
        output_.emplace_back(data, size);
    }
}

}  // namespace

// Drops that follow each other without a byte between them share one range, as the
// lines of a block of declarations do.
std::vector<DroppedRange> find_drops(const char* text, size_t length, const ConstantTable& defs) {
    std::vector<DroppedRange> ranges;
    WalkPosition pos{0, 1};
    ByteRange drop{};
    for (const ConstantDef& def : defs) {
        if (!next_drop(text, length, def, pos, drop)) break;
        if (!ranges.empty() && ranges.back().to == drop.from) {
            ranges.back().to = drop.to;
            ++ranges.back().drops;
        } else {
            ranges.push_back({drop.from, drop.to, 1});
        }
    }
    return ranges;
}

void rewrite_in_blocks(const char* text, size_t length, const ConstantTable& defs,
                       const std::vector<DroppedRange>& drops, std::vector<TextSpan>& output) {
    NameIndex index(defs);
    Replacer replacer(text, index, output);
    size_t kept = 0;
    for (const DroppedRange& drop : drops) {
        replacer.stretch(kept, drop.from);
        kept = drop.to;
    }
    replacer.stretch(kept, length);
}

void rewrite_code_in_blocks(const char* text, size_t length, const ConstantTable& defs,
                            const std::vector<Removal>& removals,
                            const std::vector<AsidePiece>& asides, std::vector<TextSpan>& output) {
    NameIndex index(defs);
    Replacer replacer(text, index, output);
    auto aside = asides.begin();
    // The code of [from, to) through the replacer, its comments and literals as they are.
    auto kept = [&](size_t from, size_t to) {
        while (aside != asides.end() && aside->to <= from) ++aside;
        for (; from < to && aside != asides.end() && aside->from < to; ++aside) {
            const size_t code_end = std::max(from, aside->from);
            replacer.stretch(from, code_end);
            from = std::min(aside->to, to);
            replacer.verbatim(code_end, from);
        }
        replacer.stretch(from, to);
    };
    size_t at = 0;
    for (const Removal& removal : removals) {
        kept(at, removal.from);
        at = removal.to;
    }
    kept(at, length);
}

}  // namespace tovrin
