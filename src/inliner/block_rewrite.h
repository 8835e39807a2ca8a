// The rewrite of a whole text by a constant table, many bytes at a time.
#pragma once

#include <cstddef>
#include <vector>

#include "inliner/constant_table.h"

namespace tovrin {

// Bytes [from, to) of the text that the rewrite drops, made of `drops` drops one right
// after another. Each drop is a token that the token walk drops and the rest of its
// line, up to its line feed or the end of the text, where the next drop's token begins.
// At the end of the text a drop may be empty: the walk's TK_END.
struct DroppedRange {
    size_t from;
    size_t to;
    size_t drops;
};

// The ranges the rewrite drops from `text` (`length` bytes before its terminating zero)
// by `defs`, in order, each drop of a record found from the line feed that reaches the
// record's line, without reading every token. The one rule for drops: the output and
// the trace both follow this list.
std::vector<DroppedRange> find_drops(const char* text, size_t length, const ConstantTable& defs);

// Appends to `output` the spans that make up the rewrite of `text` by `defs`: the text
// without the ranges of `drops`, every whole-token name in the rest replaced by its
// value.
void rewrite_in_blocks(const char* text, size_t length, const ConstantTable& defs,
                       const std::vector<DroppedRange>& drops, std::vector<TextSpan>& output);

// A comment or a string, character or text-block literal of a text, whole: bytes
// [from, to), where the walk of Java's rules opens and leaves it.
struct AsidePiece {
    size_t from;
    size_t to;
    bool comment;
};

// Bytes [from, to) of the text that the edit takes out.
struct Removal {
    size_t from;
    size_t to;
};

// Appends to `output` the spans of the edited text: `text` without `removals`, each
// whole-token name of `defs` in its code replaced by its value, its comments and
// literals as they stand.
void rewrite_code_in_blocks(const char* text, size_t length, const ConstantTable& defs,
                            const std::vector<Removal>& removals,
                            const std::vector<AsidePiece>& asides, std::vector<TextSpan>& output);

}  // namespace tovrin
