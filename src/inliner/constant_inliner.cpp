// Pass 2: the rewrite of the text.
#include "inliner/constant_inliner.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "inliner/name_index.h"
#include "scanner/byte_class.h"
#include "scanner/text_search.h"

namespace tovrin {

namespace {

// The drop line once no record is left to drop: no line has it.
constexpr int64_t NO_DROP = INT64_MIN;

class StringOutput {
public:
    explicit StringOutput(std::string& text) : text_(text) { text_.clear(); }
    void reserve(size_t size) { text_.reserve(size); }
    void append(const char* data, size_t size) { text_.append(data, size); }
    size_t size() const { return text_.size(); }

private:
    std::string& text_;
};

// Joins pieces that follow each other in memory, so unchanged text stays one span.
class SpanOutput {
public:
    explicit SpanOutput(std::vector<TextSpan>& spans) : spans_(spans) { spans_.clear(); }
    // Room for a span every 256 bytes, which real source text seldom outgrows; pages
    // of the room that are never used cost nothing.
    void reserve(size_t size) { spans_.reserve(size / 256); }
    void append(const char* data, size_t size) {
        if (size == 0) return;
        if (!spans_.empty() && spans_.back().data + spans_.back().size == data) {
            spans_.back().size += size;
        } else {
            spans_.push_back({data, size});
        }
        size_ += size;
    }
    size_t size() const { return size_; }

private:
    std::vector<TextSpan>& spans_;
    size_t size_ = 0;
};

// Where the identifier token that could be a name begins in the identifier run
// [run, end): the run's start when a letter, "_" or "." opens it; the first byte
// after the digits when decimal digits open it; none in a "0x" number.
const char* name_in_run(const char* run, const char* end) {
    if (!is_digit(*run)) return run;
    if (run[0] == '0' && run[1] == 'x') return nullptr;
    while (run != end && is_digit(*run)) ++run;
    return run != end ? run : nullptr;
}

// Appends [from, to) with every whole-token name replaced by its value. Identifier
// runs never cross `to`, which stands on a blank or at the end of the text. Runs are
// found and measured 64 bytes at a time, and looked up only when the index's filter
// lets their bytes through; a run that goes on into later blocks is measured as
// they come.
template <class Output>
void append_replacing(const char* text, const char* from, const char* to, const NameIndex& index,
                      Output& output) {
    const char* copied = from;
    auto replace = [&](const char* name, const char* end) {
        const size_t length = static_cast<size_t>(end - name);
        const NameIndex::Value* value =
            length <= MAX_TOKEN_LENGTH ? index.find(std::string_view(name, length)) : nullptr;
        if (value == nullptr) return;
        output.append(copied, static_cast<size_t>(name - copied));
        output.append(value->text, value->length);
        copied = end;
    };
    if (!index.empty()) {
        const auto names_in_block = fastest_block_classifier().names;
        const char* pending = to;  // a run that went on past the last block; `to` for none
        for (const char* p = from; p < to; p += 64) {
            const NameMasks m = to - p >= 64 ? names_in_block(p)
                                             : classify_for_names(p, static_cast<size_t>(to - p));
            if (pending != to) {
                const uint64_t after_run = ~m.ident;
                if (after_run == 0) continue;
                const char* end = p + __builtin_ctzll(after_run);
                const char* name = name_in_run(pending, end);
                if (name != nullptr) replace(name, end);
                pending = to;
            }
            const bool ident_before = p != text && is_ident_char(p[-1]);
            const bool ident_after = to - p > 64 && is_ident_char(p[64]);
            const uint64_t starts = m.ident & ~((m.ident << 1) | (ident_before ? 1 : 0));
            // Bit i is set where byte i is the last of its run.
            const uint64_t ends = m.ident & ~((m.ident >> 1) | (uint64_t{ident_after} << 63));
            const uint64_t letters = m.ident & ~m.digit;
            // A run that digits open is always looked at; one that a name could open
            // only if a name begins with its first two bytes. Most do not, and which
            // do is too irregular for a branch to guess, so the test takes none.
            uint64_t looked_at = starts & m.digit;
            for (uint64_t rest = starts & letters; rest != 0; rest &= rest - 1) {
                const int bit = __builtin_ctzll(rest);
                looked_at |= uint64_t{index.may_begin(p + bit)} << bit;
            }
            while (looked_at != 0) {
                const int bit = __builtin_ctzll(looked_at);
                looked_at &= looked_at - 1;
                const uint64_t run_ends = ends >> bit;
                if (run_ends == 0) {
                    pending = p + bit;
                    break;
                }
                const int last = bit + __builtin_ctzll(run_ends);
                int first = bit;
                if ((m.digit >> bit) & 1) {
                    // Digits first: a number, then perhaps a name, unless "0x" opens it.
                    const uint64_t run_letters = (letters >> bit) << bit;
                    if (run_letters == 0 || __builtin_ctzll(run_letters) > last) continue;
                    if (p[bit] == '0' && p[bit + 1] == 'x') continue;
                    first = __builtin_ctzll(run_letters);
                }
                // The filter first, though find() applies it again: its other checks
                // cost more over millions of runs than the second filter costs over
                // the few that pass.
                const size_t length = static_cast<size_t>(last - first) + 1;
                if (index.may_be(p + first, length)) replace(p + first, p + last + 1);
            }
        }
    }
    output.append(copied, static_cast<size_t>(to - copied));
}

// A stretch of the text that is kept, with its names still to be replaced.
struct Stretch {
    const char* from;
    const char* to;
};

// The stretches of the text the drops leave, in order: each drop begins at the token
// that first ends on its record's line. The line feed that reaches that line is the
// last one before the record's ";" where `semicolons` tells where that stands, and is
// found by counting lines otherwise.
std::vector<Stretch> kept_stretches(const char* text,
                                    const std::vector<std::unique_ptr<ConstantDef>>& defs,
                                    const std::vector<const char*>& semicolons, const char* end) {
    const bool ends_known = semicolons.size() == defs.size();
    std::vector<Stretch> kept;
    const char* pos = text;  // where the token-by-token scanner would stand
    int64_t pos_line = 1;
    for (size_t i = 0; i < defs.size(); ++i) {
        const int64_t line = defs[i]->line;
        if (line < pos_line) break;  // no later token ends on that line: no more drops
        const char* drop;            // the token that first ends on `line`
        const char* after;
        if (line == pos_line) {
            Scanner scanner(pos);
            scanner.set_mode(MODE_RAW);
            scanner.scan();
            if (scanner.lineno != 1) break;
            drop = pos;
            after = scanner.cursor;
        } else {
            // The line feed that reaches `line` lies in a blank run, handed out in
            // pieces of MAX_TOKEN_LENGTH from where the run begins.
            const char* feed = ends_known && semicolons[i] > pos
                                   ? static_cast<const char*>(memrchr(
                                         pos, '\n', static_cast<size_t>(semicolons[i] - pos)))
                                   : find_line_feed(pos, end, line - pos_line);
            if (feed == nullptr) break;
            const char* run = feed;
            while (run != pos && is_blank(run[-1])) --run;
            drop = run + (feed - run) / MAX_TOKEN_LENGTH * MAX_TOKEN_LENGTH;
            after = drop;
            for (int n = 0; n < MAX_TOKEN_LENGTH && is_blank(*after); ++n) ++after;
            if (count_line_feeds(feed + 1, after) != 0) break;
        }
        kept.push_back({pos, drop});
        const void* feed = std::memchr(after, '\n', static_cast<size_t>(end - after));
        pos = feed != nullptr ? static_cast<const char*>(feed) : end;
        pos_line = line;
    }
    kept.push_back({pos, end});
    return kept;
}

}  // namespace

size_t ConstantInliner::run(std::string& output) {
    StringOutput out(output);
    return rewrite(out);
}

size_t ConstantInliner::run(std::vector<TextSpan>& output) {
    SpanOutput out(output);
    return rewrite(out);
}

template <class Output>
size_t ConstantInliner::rewrite(Output& output) {
    const char* const end = text + (length_ != SIZE_MAX ? length_ : std::strlen(text));
    output.reserve(static_cast<size_t>(end - text));
    collect_constants(end);
    const NameIndex index(defs);
    if (trace_.discards()) {
        rewrite_untraced(output, index, end);
    } else {
        rewrite_traced(output, index);
    }
    return output.size() + 1;
}

// Token by token, one trace line each.
template <class Output>
void ConstantInliner::rewrite_traced(Output& output, const NameIndex& index) {
    Scanner scanner(text);
    scanner.set_mode(MODE_RAW);
    size_t next_drop = 0;
    int64_t drop_line = defs.empty() ? NO_DROP : defs[0]->line;

    // Unchanged text is copied in spans: `copied` is where the span not yet copied
    // begins, and it is flushed only before a drop, a replacement or the end.
    const char* copied = text;
    auto flush = [&](const char* upto) {
        output.append(copied, static_cast<size_t>(upto - copied));
    };

    for (;;) {
        TokenKind kind = scanner.scan();
        trace_.line(scanner.lineno);
        if (scanner.lineno == drop_line) {
            // The token that reaches the declaration's line goes, and the rest of
            // the line with it; the line feed ending it stays for the next token.
            flush(scanner.token_start());
            scanner.skip_line();
            copied = scanner.cursor;
            ++next_drop;
            drop_line = next_drop < defs.size() ? defs[next_drop]->line : NO_DROP;
            continue;
        }
        if (kind == TK_END) break;
        if (kind != TK_IDENT || scanner.piece() || index.empty()) continue;
        const char* start = scanner.token_start();
        const NameIndex::Value* value =
            index.find(std::string_view(start, static_cast<size_t>(scanner.cursor - start)));
        if (value == nullptr) continue;
        flush(start);
        output.append(value->text, value->length);
        copied = scanner.cursor;
    }
    flush(scanner.cursor);
}

// The same result without a trace, so without reading every token: each drop is
// found from where its declaration ends, and names are looked for in the text between.
template <class Output>
void ConstantInliner::rewrite_untraced(Output& output, const NameIndex& index, const char* end) {
    for (const Stretch& stretch : kept_stretches(text, defs, semicolons_, end)) {
        append_replacing(text, stretch.from, stretch.to, index, output);
    }
}

}  // namespace tovrin
