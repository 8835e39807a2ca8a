// Lookup of the constant table by name, for the rewrite pass.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "inliner/constant_inliner.h"
#include "scanner/byte_class.h"

namespace tovrin {

// Maps each name to the first record that declares it, so that a lookup costs the
// same however large the table grows. A filter on the length and three bytes of a
// name turns most identifiers away before any hashing.
class NameIndex {
public:
    explicit NameIndex(const std::vector<std::unique_ptr<ConstantDef>>& defs) {
        // The keys are copies packed side by side: the records lie far apart.
        size_t total = 0;
        for (const auto& def : defs) total += std::strlen(def->name);
        names_.reserve(total);
        first_.reserve(defs.size());
        for (const auto& def : defs) {
            const size_t offset = names_.size();
            names_ += def->name;
            const std::string_view name(names_.data() + offset, names_.size() - offset);
            first_.emplace(name, Value{def->value, std::strlen(def->value)});
            const uint32_t bit = filter_bit(name);
            filter_[bit / 64] |= uint64_t{1} << (bit % 64);
            if (def->name[1] != '\0') {
                set_pair(def->name[0], def->name[1]);
                continue;
            }
            // A one-byte name is followed in the text by whatever ends its token.
            for (int after = 0; after < 256; ++after) {
                if (!is_ident_char(static_cast<char>(after))) {
                    set_pair(def->name[0], static_cast<char>(after));
                }
            }
        }
    }
    NameIndex(const NameIndex&) = delete;
    NameIndex& operator=(const NameIndex&) = delete;

    // The value text of the first record that declares a name.
    struct Value {
        const char* text;
        size_t length;
    };

    bool empty() const { return first_.empty(); }

    // Whether some name begins with the first two bytes of the identifier token at
    // `token` (the second being whatever ends a one-byte token).
    bool may_begin(const char* token) const {
        const unsigned pair = pair_index(token[0], token[1]);
        return (pairs_[pair / 64] & (uint64_t{1} << (pair % 64))) != 0;
    }

    const Value* find(std::string_view name) const {
        const uint32_t bit = filter_bit(name);
        if ((filter_[bit / 64] & (uint64_t{1} << (bit % 64))) == 0) return nullptr;
        auto it = first_.find(name);
        return it == first_.end() ? nullptr : &it->second;
    }

private:
    static constexpr uint32_t FILTER_BITS = 1 << 16;

    void set_pair(char first, char second) {
        const unsigned pair = pair_index(first, second);
        pairs_[pair / 64] |= uint64_t{1} << (pair % 64);
    }

    static unsigned pair_index(char first, char second) {
        return static_cast<unsigned char>(first) << 8 | static_cast<unsigned char>(second);
    }

    // Names are never empty: they are identifier tokens.
    static uint32_t filter_bit(std::string_view name) {
        const uint32_t first = static_cast<unsigned char>(name.front());
        const uint32_t last = static_cast<unsigned char>(name.back());
        const uint32_t middle = static_cast<unsigned char>(name[name.size() / 2]);
        const uint32_t mixed = (static_cast<uint32_t>(name.size()) * 0x9E3779B1u) ^
                               (first * 0x85EBCA77u) ^ (last * 0xC2B2AE3Du) ^
                               (middle * 0x27D4EB2Fu);
        return (mixed >> 7) % FILTER_BITS;
    }

    std::string names_;
    std::unordered_map<std::string_view, Value> first_;
    uint64_t filter_[FILTER_BITS / 64] = {};
    uint64_t pairs_[(1 << 16) / 64] = {};
};

}  // namespace tovrin
