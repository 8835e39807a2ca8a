// Pass 1 of the constant inliner: the declaration collector.
#pragma once

#include <cstddef>

#include "inliner/constant_table.h"

namespace tovrin {

// Finds every "final int NAME = NUMBER;" shaped declaration in `text` (`length` bytes
// before its terminating zero, no zero byte before it) and appends one record for each
// to `defs`, in the order their ";" stand in the text. Records already in the table
// stay as they are.
void collect_declarations(const char* text, size_t length, ConstantTable& defs);

}  // namespace tovrin
