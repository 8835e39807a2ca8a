// The types the parts of the engine pass each other: the constant table and its
// record, and a piece of the rewritten text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "inliner/record_table.h"

namespace tovrin {

// One collected constant. Name and value are views into the source text, each a whole
// token of at most MAX_TOKEN_LENGTH characters.
struct ConstantDef {
    std::string_view name;   // the identifier as scanned
    int64_t line;            // line of the declaration's ";"
    std::string_view value;  // the number token exactly as written
};

// The constant table, in the order the declarations end in the text.
using ConstantTable = RecordTable<ConstantDef>;

// A piece of the rewritten text: a stretch of the source text or a constant's value.
struct TextSpan {
    const char* data;
    size_t size;
};

}  // namespace tovrin
