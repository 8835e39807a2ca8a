#include "inliner/careful_edit.h"

#include <algorithm>
#include <cstring>

#include "inliner/code_walk.h"
#include "scanner/byte_class.h"

namespace tovrin {

std::vector<AsidePiece> find_asides(const char* text) {
    std::vector<AsidePiece> asides;
    CodeWalk walk(text);
    CodeToken token;
    while (walk.next_aside(token)) {
        const auto from = static_cast<size_t>(token.text.data() - text);
        asides.push_back({from, from + token.text.size(), token.kind == CODE_COMMENT});
    }
    return asides;
}

namespace {

// The first of `asides` that ends after byte `at`: the one that holds it, or the next.
std::vector<AsidePiece>::const_iterator piece_from(const std::vector<AsidePiece>& asides,
                                                   size_t at) {
    return std::upper_bound(asides.begin(), asides.end(), at,
                            [](size_t a, const AsidePiece& p) { return a < p.to; });
}

// What a line holds, as the edit tells lines apart.
enum LineKind {
    LINE_BLANK,    // blanks alone
    LINE_COMMENT,  // comments and blanks, and no comment of it shares a line with code
    LINE_CODE,     // anything else: code, or a piece of a comment that code shares
};

struct LineFacts {
    LineKind kind = LINE_BLANK;
    char first_code = 0;  // its first and last byte of code, where it has code
    char last_code = 0;
};

// The lines of a text, and what each holds, told from its comments and literals.
class Lines {
public:
    Lines(const char* text, size_t length, const std::vector<AsidePiece>& asides)
        : text_(text), length_(length), asides_(asides) {
        starts_.push_back(0);
        for (const char* p = text; (p = static_cast<const char*>(std::memchr(
                                        p, '\n', length - static_cast<size_t>(p - text))));) {
            ++p;
            if (p == text + length) break;
            starts_.push_back(static_cast<size_t>(p - text));
        }
        if (length == 0) starts_.clear();
    }

    size_t count() const { return starts_.size(); }
    size_t begin(size_t line) const { return starts_[line]; }
    // Past the line's line end, where it has one.
    size_t end(size_t line) const { return line + 1 < count() ? starts_[line + 1] : length_; }
    // Where the line's line end ("\n" or "\r\n") begins, or its end.
    size_t body_end(size_t line) const {
        size_t at = end(line);
        if (at != begin(line) && text_[at - 1] == '\n') {
            --at;
            if (at != begin(line) && text_[at - 1] == '\r') --at;
        }
        return at;
    }
    size_t line_of(size_t at) const {
        return static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), at) -
                                   starts_.begin()) -
               1;
    }

    LineFacts facts(size_t line) const {
        if (known_.empty()) {
            known_.assign(count(), false);
            facts_.resize(count());
        }
        if (!known_[line]) {
            facts_[line] = look_at(line, true);
            known_[line] = true;
        }
        return facts_[line];
    }

    // Whether `piece`, a comment, has no code on its first or last line.
    bool stands_alone(const AsidePiece& piece) const {
        return look_at(line_of(piece.from), false).kind != LINE_CODE &&
               look_at(line_of(piece.to - 1), false).kind != LINE_CODE;
    }

private:
    // What the line holds; a comment of it that code shares makes it a line of code
    // only when `comments_alone` asks that of its comments.
    LineFacts look_at(size_t line, bool comments_alone) const {
        LineFacts facts;
        size_t at = begin(line);
        const size_t end = body_end(line);
        auto piece = piece_from(asides_, at);
        auto code = [&](char first, char last) {
            facts.kind = LINE_CODE;
            if (facts.first_code == 0) facts.first_code = first;
            facts.last_code = last;
        };
        bool shared = false;
        while (at < end) {
            if (piece != asides_.end() && piece->from <= at) {
                const size_t to = std::min(piece->to, end);
                if (!piece->comment) {
                    code(text_[at], text_[to - 1]);
                } else {
                    if (facts.kind == LINE_BLANK) facts.kind = LINE_COMMENT;
                    if (comments_alone && !shared) shared = !stands_alone(*piece);
                }
                at = to;
                ++piece;
                continue;
            }
            if (!is_blank(text_[at])) code(text_[at], text_[at]);
            ++at;
        }
        if (shared && facts.kind == LINE_COMMENT) facts.kind = LINE_CODE;
        return facts;
    }

    const char* text_;
    size_t length_;
    const std::vector<AsidePiece>& asides_;
    std::vector<size_t> starts_;
    // What facts() found, for the lines it has looked at.
    mutable std::vector<bool> known_;
    mutable std::vector<LineFacts> facts_;
};

std::string_view text_of(const char* text, const AsidePiece& piece) {
    return std::string_view(text + piece.from, piece.to - piece.from);
}

bool all_blank(const char* text, size_t from, size_t to) {
    for (; from < to; ++from) {
        if (!is_blank(text[from])) return false;
    }
    return true;
}

// The edit's marks on every line, and the bytes it takes out besides whole lines.
class Edit {
public:
    Edit(const char* text, size_t length, const std::vector<AsidePiece>& asides)
        : text_(text),
          lines_(text, length, asides),
          asides_(asides),
          gone_(lines_.count(), false),
          dropped_(lines_.count(), false) {}

    // Takes out the lines of a dropped range from its first byte past blanks, and the
    // doc comment before it.
    void drop(const DroppedRange& range) {
        size_t first = range.from;
        while (first < range.to && is_blank(text_[first])) ++first;
        if (first == range.to) return;
        size_t top = lines_.line_of(first);
        const size_t bottom =
            lines_.line_of(std::min(range.to, lines_.end(lines_.count() - 1) - 1));
        if (!all_blank(text_, lines_.begin(top), first)) {
            // A comment over several lines that opens after code: the code stays.
            bytes_.push_back({blanks_before(first, top), lines_.body_end(top)});
            dropped_[top] = true;
            for (size_t line = top + 1; line <= bottom; ++line) mark(line, true);
            return;
        }
        for (size_t line = top; line <= bottom; ++line) mark(line, true);
        drop_doc_comment(first, top);
    }

    // Takes out the comments over each run of lines that go: all of them where the group of lines
    // they head goes whole (up to a blank line or a block's end); where a comment follows the run
    // and some of the group stays, as many of their last lines as that comment has, the pattern of
    // the group's items, and the rest, its header, stays.
    void drop_comments_over_runs() {
        const std::vector<size_t> marked = marked_lines();
        for (size_t i = 0; i < marked.size();) {
            const size_t top = marked[i];
            bool dropped = false;
            size_t line = top;
            for (; i < marked.size() && marked[i] == line; ++i, ++line) {
                dropped = dropped || dropped_[line];
            }
            if (!dropped) continue;
            size_t above = top;
            while (above != 0 && !gone_[above - 1] &&
                   lines_.facts(above - 1).kind == LINE_COMMENT) {
                --above;
            }
            if (!group_goes_whole(line)) above = own_comment(above, top, line);
            // A "#NAME" keeps a constant of that name wherever it stands: taken out, it
            // would let a second run inline what this one kept.
            if (names_a_member(lines_.begin(above), lines_.begin(top))) continue;
            for (; above != top; ++above) mark(above, false);
        }
    }

    // Whether every line of code from `line` on to the group's end (a blank line, a
    // block's end or the end of the text) goes.
    bool group_goes_whole(size_t line) const {
        for (; line < lines_.count(); ++line) {
            const LineFacts facts = lines_.facts(line);
            if (facts.kind == LINE_BLANK || (facts.kind == LINE_CODE && facts.first_code == '}')) {
                return true;
            }
            if (facts.kind == LINE_CODE && !gone_[line]) return false;
        }
        return true;
    }

    // Of the comment lines [above, top) over a run whose next line, `next`, opens a
    // comment over an item that stays, the first of those that are the run's own: as
    // many last lines as the comment at `next` has, from where a comment begins.
    size_t own_comment(size_t above, size_t top, size_t next) const {
        size_t lines = 0;
        while (next + lines < lines_.count() && lines_.facts(next + lines).kind == LINE_COMMENT) {
            ++lines;
        }
        size_t own = top - std::min(lines, top - above);
        // A comment over several lines is never cut.
        while (own != above && piece_goes_on(lines_.begin(own))) --own;
        return own;
    }

    // Whether a comment that began before `at`, the start of a line, goes on past it.
    bool piece_goes_on(size_t at) const {
        auto piece = piece_from(asides_, at);
        return piece != asides_.end() && piece->from < at;
    }

    // Leaves as many blank lines in each stretch of lines that go or are blank as a
    // person would: see careful_removals().
    void settle_blank_lines() {
        const size_t count = lines_.count();
        size_t settled = 0;  // the lines before it are settled
        for (const size_t line : marked_lines()) {
            if (line < settled) continue;
            size_t top = line;
            while (top != 0 && (gone_[top - 1] || lines_.facts(top - 1).kind == LINE_BLANK)) --top;
            size_t bottom = line;
            while (bottom < count && (gone_[bottom] || lines_.facts(bottom).kind == LINE_BLANK)) {
                ++bottom;
            }
            settle_stretch(top, bottom);
            settled = bottom;
        }
    }

    // The line end of the last line that stays, where the text has none after its
    // last line and that line goes: the text still ends without one.
    void keep_last_line_open() {
        const size_t count = lines_.count();
        if (count == 0 || !gone_[count - 1] || lines_.body_end(count - 1) != lines_.end(count - 1))
            return;
        size_t last = count - 1;
        while (last != 0 && gone_[last]) --last;
        if (gone_[last]) return;
        bytes_.push_back({lines_.body_end(last), lines_.end(last)});
    }

    std::vector<Removal> removals() {
        std::vector<Removal> removals = bytes_;
        const std::vector<size_t> marked = marked_lines();
        for (size_t i = 0; i < marked.size();) {
            const size_t from = lines_.begin(marked[i]);
            size_t line = marked[i];
            for (; i < marked.size() && marked[i] == line; ++i) ++line;
            removals.push_back({from, lines_.end(line - 1)});
        }
        std::sort(removals.begin(), removals.end(),
                  [](const Removal& a, const Removal& b) { return a.from < b.from; });
        std::vector<Removal> merged;
        for (const Removal& removal : removals) {
            if (!merged.empty() && removal.from <= merged.back().to) {
                merged.back().to = std::max(merged.back().to, removal.to);
            } else {
                merged.push_back(removal);
            }
        }
        return merged;
    }

private:
    // Takes line `line` out whole; `dropped`: a dropped range touches it.
    void mark(size_t line, bool dropped) {
        if (!gone_[line]) marked_.push_back(line);
        gone_[line] = true;
        dropped_[line] = dropped_[line] || dropped;
    }

    // The lines taken out so far, in order, each once.
    std::vector<size_t> marked_lines() {
        std::sort(marked_.begin(), marked_.end());
        return marked_;
    }

    // The doc comment of the declaration whose first byte is at `first`, on line `top`:
    // the last comment before it that opens with "/**", with nothing but blanks and
    // comments between, as javac finds it. Its lines go, and the comments' between it
    // and the declaration; of a first line it shares with code, what stands after that
    // code.
    void drop_doc_comment(size_t first, size_t top) {
        auto piece = piece_from(asides_, first);
        for (size_t after = first;; after = piece->from) {
            if (piece == asides_.begin()) return;
            --piece;
            if (!piece->comment || !all_blank(text_, piece->to, after)) return;
            if (is_doc_comment(text_of(text_, *piece))) break;
        }
        size_t line = lines_.line_of(piece->from);
        if (lines_.facts(line).kind == LINE_CODE) {
            bytes_.push_back({blanks_before(piece->from, line), lines_.body_end(line)});
            ++line;
        }
        for (; line < top; ++line) {
            if (lines_.facts(line).kind != LINE_BLANK) mark(line, false);
        }
    }

    // Where the blanks right before byte `at` of line `line` begin: what stays of the
    // line when the rest goes, from `at` on.
    size_t blanks_before(size_t at, size_t line) const {
        while (at != lines_.begin(line) && is_blank(text_[at - 1])) --at;
        return at;
    }

    // Whether a comment of bytes [from, to) holds a "#NAME".
    bool names_a_member(size_t from, size_t to) const {
        auto piece = piece_from(asides_, from);
        for (; piece != asides_.end() && piece->from < to; ++piece) {
            if (piece->comment && !first_hash_name(text_of(text_, *piece)).empty()) return true;
        }
        return false;
    }

    // Lines [top, bottom): each goes or is blank, and one goes at least, or nothing is
    // settled.
    void settle_stretch(size_t top, size_t bottom) {
        size_t left = 0, most = 0, row = 0, first_row = SIZE_MAX;
        bool any_gone = false;
        for (size_t line = top; line < bottom; ++line) {
            const bool blank = lines_.facts(line).kind == LINE_BLANK;
            any_gone = any_gone || gone_[line];
            if (blank && !gone_[line]) ++left;
            row = blank ? row + 1 : 0;
            most = std::max(most, row);
            if (!blank && first_row == SIZE_MAX) first_row = line - top;
        }
        if (!any_gone) return;
        const size_t rows_at_top = first_row == SIZE_MAX ? bottom - top : first_row;
        const size_t rows_at_bottom = row;
        const bool after_opening = top == 0 || lines_.facts(top - 1).last_code == '{';
        const bool before_closing =
            bottom == lines_.count() || lines_.facts(bottom).first_code == '}';
        size_t keep = std::min(left, most);
        if ((after_opening && rows_at_top == 0) || (before_closing && rows_at_bottom == 0)) {
            keep = 0;
        }
        for (size_t line = top; line < bottom; ++line) {
            if (gone_[line] || lines_.facts(line).kind != LINE_BLANK) continue;
            if (keep != 0) {
                --keep;
            } else {
                mark(line, false);
            }
        }
    }

    const char* text_;
    Lines lines_;
    const std::vector<AsidePiece>& asides_;
    std::vector<bool> gone_;      // the line is taken out whole
    std::vector<bool> dropped_;   // a dropped range touches it
    std::vector<Removal> bytes_;  // taken out besides whole lines
    std::vector<size_t> marked_;  // the lines of gone_, in the order they were taken
};

}  // namespace

std::vector<Removal> careful_removals(const char* text, size_t length,
                                      const std::vector<DroppedRange>& drops,
                                      const std::vector<AsidePiece>& asides) {
    if (drops.empty() || length == 0) return {};
    Edit edit(text, length, asides);
    for (const DroppedRange& range : drops) edit.drop(range);
    edit.drop_comments_over_runs();
    edit.settle_blank_lines();
    edit.keep_last_line_open();
    return edit.removals();
}

}  // namespace tovrin
