// Lookup of the constant table by name, for the rewrite pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "inliner/constant_inliner.h"
#include "scanner/byte_class.h"

namespace tovrin {

// Maps each name to the value of the first record that declares it, so that a lookup
// costs the same however large the table grows. The table is one flat array probed
// in line, with each name's hash beside it. Two bit filters turn nearly every other
// identifier away before any hashing: one keyed on the first two bytes, which needs
// no run's end, then one keyed on the length and the first, second and last bytes.
class NameIndex {
public:
    // The value text of the first record that declares a name.
    struct Value {
        const char* text;
        size_t length;
    };

    explicit NameIndex(const std::vector<std::unique_ptr<ConstantDef>>& defs) {
        size_t capacity = 16;
        while (capacity < 2 * defs.size()) capacity *= 2;
        slots_.resize(defs.size() == 0 ? 0 : capacity);
        // About 64 bits a name keeps the filter's false matches near one in sixty.
        filter_shift_ = 32 - MIN_FILTER_LOG2;
        while (filter_shift_ > 32 - MAX_FILTER_LOG2 &&
               (uint64_t{1} << (32 - filter_shift_)) < 64 * defs.size()) {
            --filter_shift_;
        }
        filter_.assign(defs.empty() ? 0 : (size_t{1} << (32 - filter_shift_)) / 64, 0);
        // Names are copied side by side, for the records lie far apart in memory.
        size_t total = 0;
        for (const auto& def : defs) total += std::strlen(def->name);
        names_.reserve(total);
        for (const auto& def : defs) insert(*def);
    }
    NameIndex(const NameIndex&) = delete;
    NameIndex& operator=(const NameIndex&) = delete;

    bool empty() const { return slots_.empty(); }

    // Whether a name may begin with the two bytes at `p`: false means none does. For a
    // one-byte name the second byte is whatever ends the run.
    bool may_begin(const char* p) const {
        const uint32_t pair = pair_of(p[0], p[1]);
        return (pairs_[pair / 64] >> (pair % 64) & 1) != 0;
    }

    // Whether the `length` bytes at `name` (length at least one) may be a name. False
    // means they are not; true means only that find() has to look.
    bool may_be(const char* name, size_t length) const {
        const uint32_t bit = filter_bit(name, length);
        return (filter_[bit / 64] >> (bit % 64) & 1) != 0;
    }

    const Value* find(std::string_view name) const {
        if (slots_.empty() || name.empty() || !may_be(name.data(), name.size())) return nullptr;
        const uint64_t hash = hash_of(name);
        for (size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
            const Slot& slot = slots_[i];
            if (slot.value.text == nullptr) return nullptr;
            if (slot.hash == hash && slot.name_length == name.size() &&
                std::memcmp(names_.data() + slot.name_offset, name.data(), name.size()) == 0) {
                return &slot.value;
            }
        }
    }

private:
    struct Slot {
        uint64_t hash = 0;
        uint32_t name_offset = 0;  // in names_
        uint32_t name_length = 0;
        Value value{nullptr, 0};  // no text: the slot is free
    };

    // A later record of a name already present changes nothing: the first one wins.
    void insert(const ConstantDef& def) {
        const std::string_view name(def.name);
        const uint64_t hash = hash_of(name);
        size_t i = hash & (slots_.size() - 1);
        for (; slots_[i].value.text != nullptr; i = (i + 1) & (slots_.size() - 1)) {
            const Slot& slot = slots_[i];
            if (slot.hash == hash && slot.name_length == name.size() &&
                names_.compare(slot.name_offset, slot.name_length, name) == 0) {
                return;
            }
        }
        slots_[i] =
            Slot{hash, static_cast<uint32_t>(names_.size()), static_cast<uint32_t>(name.size()),
                 Value{def.value, std::strlen(def.value)}};
        names_ += name;
        if (name.size() > 1) {
            set_pair(pair_of(name[0], name[1]));
        } else {
            for (int next = 0; next < 256; ++next) {
                if (!is_ident_char(static_cast<char>(next))) {
                    set_pair(pair_of(name[0], static_cast<char>(next)));
                }
            }
        }
        const uint32_t bit = filter_bit(name.data(), name.size());
        filter_[bit / 64] |= uint64_t{1} << (bit % 64);
    }

    // The filter bit of a name: its length and three of its bytes, mixed, of which
    // the top bits pick the bit. Only bytes of the name itself are read.
    uint32_t filter_bit(const char* name, size_t length) const {
        const uint32_t first = static_cast<unsigned char>(name[0]);
        const uint32_t second = static_cast<unsigned char>(name[length > 1 ? 1 : 0]);
        const uint32_t last = static_cast<unsigned char>(name[length - 1]);
        const uint32_t key = (first | second << 8 | last << 16) ^ static_cast<uint32_t>(length)
                                                                      << 24;
        return (key * 0x9E3779B1u) >> filter_shift_;
    }

    static uint32_t pair_of(char first, char second) {
        return static_cast<unsigned char>(first) |
               static_cast<uint32_t>(static_cast<unsigned char>(second)) << 8;
    }
    void set_pair(uint32_t pair) { pairs_[pair / 64] |= uint64_t{1} << (pair % 64); }

    // FNV-1a, folded so that the low bits, which pick the slot, see every byte.
    static uint64_t hash_of(std::string_view name) {
        uint64_t hash = 0xCBF29CE484222325u;
        for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3u;
        return hash ^ (hash >> 29);
    }

    static constexpr int MIN_FILTER_LOG2 = 15;
    static constexpr int MAX_FILTER_LOG2 = 22;

    std::vector<Slot> slots_;
    std::string names_;
    int filter_shift_ = 32 - MIN_FILTER_LOG2;  // 32 less the filter's bit count in log2
    std::vector<uint64_t> filter_;
    std::vector<uint64_t> pairs_ = std::vector<uint64_t>(65536 / 64);
};

}  // namespace tovrin
