// The examination of one file: what its own text tells about the constants collected
// from it. Reads the text alone; several texts may be examined at once.
#pragma once

#include <cstddef>

#include "inliner/constant_inliner.h"
#include "inliner/cross_file_types.h"
#include "inliner/use_index.h"

namespace tovrin {

// Reads the facts of the zero-terminated text whose collected table is `defs` (its
// names are views into the text); `file` is the text's index in the run. Where a
// `search` is given, the same walk feeds it every piece of the text, and finishes it.
FileFacts examine_file(const char* text, const RecordTable<ConstantDef>& defs, size_t file,
                       UseSearch* search = nullptr);

}  // namespace tovrin
