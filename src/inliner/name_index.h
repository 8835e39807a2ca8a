// Lookup of the constant table by name, for the rewrite pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "inliner/constant_table.h"
#include "inliner/name_hash.h"
#include "scanner/text_search.h"

namespace tovrin {

// Maps each name to the first record that declares it, so that a lookup costs the
// same however large the table grows. The table is one flat array probed in line,
// each slot holding the index of a record and bits of its name's hash, so it costs
// eight bytes a slot whatever the names, and a probe reads a record only when the
// hash bits agree. Two bit filters turn nearly every other identifier away before any
// hashing: one keyed on the first two bytes, which needs no run's end, then one keyed
// on the length and the first, second and last bytes.
//
// Only the first filter is made at once. The second and the table are made when a run
// first gets past it: a text that declares many constants and uses none of them, as a
// generated resource class does, never pays for them.
class NameIndex {
public:
    // Keeps a reference to `defs`, which must outlive the index unchanged.
    explicit NameIndex(const ConstantTable& defs);
    NameIndex(const NameIndex&) = delete;
    NameIndex& operator=(const NameIndex&) = delete;

    bool empty() const { return defs_.empty(); }

    // Whether a name may begin with the two bytes at `p`: false means none does. For a
    // one-byte name the second byte is whatever ends the run.
    bool may_begin(const char* p) const {
        const uint32_t pair = byte_pair(p[0], p[1]);
        return (pairs_[pair / 64] >> (pair % 64) & 1) != 0;
    }

    // The bytes names begin with, which are those may_begin() lets through as a first
    // byte: a run that opens with none of them is no name. Lets a whole block's runs
    // be sorted at once.
    const AsciiSet& openers() const { return openers_; }

    // Whether the `length` bytes at `name` (length at least one) may be a name. False
    // means they are not; true means only that find() has to look.
    bool may_be(const char* name, size_t length) {
        if (filter_.empty()) complete();
        const uint32_t bit = filter_bit(name, length);
        return (filter_[bit / 64] >> (bit % 64) & 1) != 0;
    }

    // The first record named `name`, or nullptr when none is.
    const ConstantDef* find(std::string_view name);

    // The hash a name is placed by: its low bits pick the slot, its top half is the
    // slot's tag.
    static uint64_t hash_of(std::string_view name);

private:
    // A slot holds the index of a record in the table, or NO_DEF when free, and the
    // top half of the name's hash. A table of four thousand million records would not
    // fit in memory before its index overflowed.
    struct Slot {
        uint32_t def;
        uint32_t tag;
    };
    static constexpr uint32_t NO_DEF = UINT32_MAX;
    static uint32_t tag_of(uint64_t hash) { return static_cast<uint32_t>(hash >> 32); }

    void complete();
    void insert_all();
    void insert(size_t def, uint64_t hash);
    void set_pairs(std::string_view name);
    void set_openers();
    uint32_t filter_bit(const char* name, size_t length) const;

    static constexpr int MIN_FILTER_LOG2 = 15;
    static constexpr int MAX_FILTER_LOG2 = 22;

    const ConstantTable& defs_;
    std::vector<Slot> slots_;
    int filter_shift_ = 32 - MIN_FILTER_LOG2;  // 32 less the filter's bit count in log2
    std::vector<uint64_t> filter_;
    std::vector<uint64_t> pairs_ = std::vector<uint64_t>(65536 / 64);
    AsciiSet openers_;
};

}  // namespace tovrin
