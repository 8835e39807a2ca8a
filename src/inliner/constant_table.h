// The types the parts of the engine pass each other: the constant table and its
// record, and a piece of the rewritten text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "inliner/record_table.h"
#include "scanner/scanner.h"

namespace tovrin {

// One collected constant: its name and value (each a whole token of at most
// MAX_TOKEN_LENGTH characters, held as a view into the text it was read from) and the
// line of the declaration's ";". A resource class declares hundreds of thousands of
// these, and every page of the table is a fresh one, so a record is packed into 24
// bytes: two pointers, and the line, both lengths and one flag in one word.
class ConstantDef {
public:
    static constexpr size_t MAX_TEXT = 511;  // nine bits of length
    static constexpr int64_t MAX_LINE = (int64_t{1} << 45) - 1;

    // Throws std::length_error for a name or value longer than a token and for a line
    // outside [0, MAX_LINE], neither of which a text held in memory can produce.
    ConstantDef(std::string_view name, int64_t line, std::string_view value)
        : name_(name.data()), value_(value.data()) {
        if (name.size() > MAX_TEXT || value.size() > MAX_TEXT || line < 0 || line > MAX_LINE) {
            throw std::length_error("constant record out of range");
        }
        packed_ = static_cast<uint64_t>(line) << 18 | name.size() << 9 | value.size();
    }

    // A record the collector read from a declaration: its value is that declaration's
    // number token in the text, and the next token after it, comments and blanks
    // passed, is the ";" on `line`. The rewrite finds the line from that ";" instead of
    // counting line feeds up to it again. A record made otherwise promises nothing of
    // the kind.
    static ConstantDef collected(std::string_view name, int64_t line, std::string_view value) {
        ConstantDef def(name, line, value);
        def.packed_ |= COLLECTED;
        return def;
    }

    std::string_view name() const { return {name_, packed_ >> 9 & MAX_TEXT}; }
    std::string_view value() const { return {value_, packed_ & MAX_TEXT}; }
    int64_t line() const { return static_cast<int64_t>(packed_ >> 18 & MAX_LINE); }
    bool is_collected() const { return (packed_ & COLLECTED) != 0; }

private:
    static constexpr uint64_t COLLECTED = uint64_t{1} << 63;

    const char* name_;
    const char* value_;
    uint64_t packed_;  // flag, line, name length, value length: 1, 45, 9 and 9 bits
};
static_assert(sizeof(ConstantDef) == 24, "a record is three words");
static_assert(MAX_TOKEN_LENGTH <= ConstantDef::MAX_TEXT, "every token fits a record");

// The constant table, in the order the declarations end in the text.
using ConstantTable = RecordTable<ConstantDef>;

// A piece of the rewritten text: a stretch of the source text or a constant's value.
using TextSpan = std::string_view;

}  // namespace tovrin
