// The rewrite of a whole text by a constant table, many bytes at a time.
#pragma once

#include <cstddef>
#include <vector>

#include "inliner/constant_table.h"

namespace tovrin {

// The byte ranges the rewrite drops from `text` (`length` bytes before its terminating
// zero) by `defs`, in order: for each record that drops a line, the token the token
// walk drops there and the rest of that line, up to its line feed or the end of the
// text. A record that drops at the end of the text gives an empty range there, the
// walk's TK_END. Each drop is found from where its declaration ends, taken from
// `semicolons` (one offset for each record, or empty when unknown), and the line
// feeds between, without reading every token. The one rule for drops: the output and
// the trace both follow this list.
std::vector<ByteRange> find_drops(const char* text, size_t length, const ConstantTable& defs,
                                  const RecordTable<size_t>& semicolons);

// Appends to `output` the spans that make up the rewrite of `text` by `defs`: the text
// without the ranges of `drops`, every whole-token name in the rest replaced by its
// value.
void rewrite_in_blocks(const char* text, size_t length, const ConstantTable& defs,
                       const std::vector<ByteRange>& drops, std::vector<TextSpan>& output);

}  // namespace tovrin
