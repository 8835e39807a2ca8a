// The rewrite of a whole text by a constant table, many bytes at a time.
#pragma once

#include <cstddef>
#include <vector>

#include "inliner/constant_inliner.h"

namespace tovrin {

// Appends to `output` the spans that make up the rewrite of `text` (`length` bytes
// before its terminating zero) by `defs`: the text without each dropped line, every
// whole-token name replaced by its value. The result is the token walk's, without
// reading every token: each drop is found from where its declaration ends, taken
// from `semicolons` (one offset for each record, or empty when unknown), and names
// are looked for in the text between.
void rewrite_in_blocks(const char* text, size_t length, const RecordTable<ConstantDef>& defs,
                       const RecordTable<size_t>& semicolons, std::vector<TextSpan>& output);

}  // namespace tovrin
