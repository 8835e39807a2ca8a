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
// in line, with each name's hash beside it; a filter on the first two bytes of a
// name turns most identifiers away before any hashing.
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
        shape_bits_ = 4096;
        while (shape_bits_ < MAX_SHAPE_BITS && shape_bits_ < 64 * defs.size()) shape_bits_ *= 2;
        shapes_.assign(defs.empty() ? 0 : shape_bits_ / 64, 0);
        // Names are copied side by side, for the records lie far apart in memory.
        size_t total = 0;
        for (const auto& def : defs) total += std::strlen(def->name);
        names_.reserve(total);
        for (const auto& def : defs) insert(*def);
    }
    NameIndex(const NameIndex&) = delete;
    NameIndex& operator=(const NameIndex&) = delete;

    bool empty() const { return slots_.empty(); }

    // Whether some name begins with the first two bytes of the identifier token at
    // `token` (the second being whatever ends a one-byte token).
    bool may_begin(const char* token) const {
        const unsigned pair = pair_index(token[0], token[1]);
        return (pairs_[pair / 64] & (uint64_t{1} << (pair % 64))) != 0;
    }

    const Value* find(std::string_view name) const {
        if (slots_.empty() || !may_begin_name(name)) return nullptr;
        const uint32_t shape = shape_of(name) & (shape_bits_ - 1);
        if ((shapes_[shape / 64] & (uint64_t{1} << (shape % 64))) == 0) return nullptr;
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
        const uint32_t shape = shape_of(name) & (shape_bits_ - 1);
        shapes_[shape / 64] |= uint64_t{1} << (shape % 64);
        if (name.size() > 1) {
            set_pair(name[0], name[1]);
            return;
        }
        // A one-byte name is followed in the text by whatever ends its token.
        for (int after = 0; after < 256; ++after) {
            if (!is_ident_char(static_cast<char>(after)))
                set_pair(name[0], static_cast<char>(after));
        }
    }

    bool may_begin_name(std::string_view name) const {
        const unsigned pair = pair_index(name[0], name.size() > 1 ? name[1] : '\0');
        return (pairs_[pair / 64] & (uint64_t{1} << (pair % 64))) != 0;
    }

    void set_pair(char first, char second) {
        const unsigned pair = pair_index(first, second);
        pairs_[pair / 64] |= uint64_t{1} << (pair % 64);
    }

    static unsigned pair_index(char first, char second) {
        return static_cast<unsigned char>(first) << 8 | static_cast<unsigned char>(second);
    }

    // A few bits of a name that cost less than its hash: its length and four of its
    // bytes, mixed; the low bits index the shape filter.
    static uint32_t shape_of(std::string_view name) {
        const uint32_t first = static_cast<unsigned char>(name.front());
        const uint32_t last = static_cast<unsigned char>(name.back());
        const uint32_t middle = static_cast<unsigned char>(name[name.size() / 2]);
        const uint32_t second = static_cast<unsigned char>(name[name.size() > 1 ? 1 : 0]);
        const uint32_t mixed = static_cast<uint32_t>(name.size()) * 0x9E3779B1u ^
                               first * 0x85EBCA77u ^ last * 0xC2B2AE3Du ^ middle * 0x27D4EB2Fu ^
                               second * 0x165667B1u;
        return mixed ^ (mixed >> 15);
    }

    // FNV-1a, folded so that the low bits, which pick the slot, see every byte.
    static uint64_t hash_of(std::string_view name) {
        uint64_t hash = 0xCBF29CE484222325u;
        for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3u;
        return hash ^ (hash >> 29);
    }

    static constexpr uint32_t MAX_SHAPE_BITS = uint32_t{1} << 20;

    std::vector<Slot> slots_;
    std::string names_;
    uint32_t shape_bits_ = 0;  // a power of two
    std::vector<uint64_t> shapes_;
    uint64_t pairs_[(1 << 16) / 64] = {};
};

}  // namespace tovrin
