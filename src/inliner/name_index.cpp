#include "inliner/name_index.h"

#include <new>

#include "scanner/byte_class.h"

namespace tovrin {

NameIndex::NameIndex(const ConstantTable& defs) : defs_(defs) {
    if (defs.empty()) return;
    if (defs.size() >= FREE) throw std::bad_alloc();
    size_t capacity = 16;
    while (capacity < 2 * defs.size()) capacity *= 2;
    slots_.assign(capacity, FREE);
    // About 64 bits a name keeps the filter's false matches near one in sixty.
    while (filter_shift_ > 32 - MAX_FILTER_LOG2 &&
           (uint64_t{1} << (32 - filter_shift_)) < 64 * uint64_t{defs.size()}) {
        --filter_shift_;
    }
    filter_.assign((size_t{1} << (32 - filter_shift_)) / 64, 0);
    for (size_t def = 0; def < defs.size(); ++def) insert(def);
}

const std::string_view* NameIndex::find(std::string_view name) const {
    if (slots_.empty() || name.empty() || !may_be(name.data(), name.size())) return nullptr;
    const uint64_t hash = hash_of(name);
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        if (slots_[i] == FREE) return nullptr;
        if (defs_[slots_[i]].name == name) return &defs_[slots_[i]].value;
    }
}

// A later record of a name already present changes nothing: the first one wins.
void NameIndex::insert(size_t def) {
    const std::string_view name = defs_[def].name;
    const uint64_t hash = hash_of(name);
    const size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    for (; slots_[i] != FREE; i = (i + 1) & mask) {
        if (defs_[slots_[i]].name == name) return;
    }
    slots_[i] = static_cast<Slot>(def);
    set_filters(name);
}

void NameIndex::set_filters(std::string_view name) {
    auto set_pair = [this](uint32_t pair) { pairs_[pair / 64] |= uint64_t{1} << (pair % 64); };
    if (name.size() > 1) {
        set_pair(pair_of(name[0], name[1]));
    } else {
        // A one-byte name is followed by whatever ends its run.
        for (int next = 0; next < 256; ++next) {
            if (!is_ident_char(static_cast<char>(next))) {
                set_pair(pair_of(name[0], static_cast<char>(next)));
            }
        }
    }
    const uint32_t bit = filter_bit(name.data(), name.size());
    filter_[bit / 64] |= uint64_t{1} << (bit % 64);
}

// The filter bit of a name: its length and three of its bytes, mixed, of which the top
// bits pick the bit. Only bytes of the name itself are read.
uint32_t NameIndex::filter_bit(const char* name, size_t length) const {
    const uint32_t first = static_cast<unsigned char>(name[0]);
    const uint32_t second = static_cast<unsigned char>(name[length > 1 ? 1 : 0]);
    const uint32_t last = static_cast<unsigned char>(name[length - 1]);
    const uint32_t key = (first | second << 8 | last << 16) ^ static_cast<uint32_t>(length & 0xFF)
                                                                  << 24;
    return (key * 0x9E3779B1u) >> filter_shift_;
}

// FNV-1a, folded so that the low bits, which pick the slot, see every byte.
uint64_t NameIndex::hash_of(std::string_view name) {
    uint64_t hash = 0xCBF29CE484222325u;
    for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3u;
    return hash ^ (hash >> 29);
}

}  // namespace tovrin
