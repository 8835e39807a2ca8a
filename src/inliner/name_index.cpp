#include "inliner/name_index.h"

#include <new>

#include "inliner/name_hash.h"
#include "scanner/byte_class.h"

namespace tovrin {

NameIndex::NameIndex(const ConstantTable& defs) : defs_(defs) {
    if (defs.size() >= NO_DEF) throw std::bad_alloc();
    for (const ConstantDef& def : defs) set_pairs(def.name());
    // Most files of a tree declare nothing: their index opens no run, with no walk
    // over the empty pairs to find that out.
    if (!defs.empty()) set_openers();
}

// The first bytes of the pairs may_begin() lets through. Bit k of word w stands for a
// pair whose first byte is 64 * (w % 4) + k, so the words are folded four ways. The
// set holds no byte from 128 up, which opens no run of identifier characters.
void NameIndex::set_openers() {
    uint64_t firsts[4] = {};
    for (size_t w = 0; w < pairs_.size(); ++w) firsts[w % 4] |= pairs_[w];
    for (int c = 0; c < 256; ++c) {
        if ((firsts[c / 64] >> (c % 64) & 1) != 0) openers_.add(static_cast<char>(c));
    }
}

// Makes the second filter and the table, once, before the first lookup.
void NameIndex::complete() {
    // Filled to at most four fifths: the tags make a long probe cheap, and a smaller
    // table costs fewer fresh pages.
    size_t capacity = 16;
    while (4 * capacity < 5 * defs_.size()) capacity *= 2;
    slots_.assign(capacity, Slot{NO_DEF, 0});
    // About 64 bits a name keeps the filter's false matches near one in sixty.
    while (filter_shift_ > 32 - MAX_FILTER_LOG2 &&
           (uint64_t{1} << (32 - filter_shift_)) < 64 * uint64_t{defs_.size()}) {
        --filter_shift_;
    }
    filter_.assign((size_t{1} << (32 - filter_shift_)) / 64, 0);
    insert_all();
}

namespace {

// Asks for the cache line at `p` ahead of its use; a hint only.
inline void prefetch(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p, 1);
#else
    (void)p;
#endif
}

}  // namespace

// The slots are met in no order, each a likely cache miss. The hash of the record
// AHEAD places on is made now and its slot asked for, so that the misses overlap
// instead of following each other.
void NameIndex::insert_all() {
    constexpr size_t AHEAD = 16;
    uint64_t hashes[AHEAD];
    const size_t mask = slots_.size() - 1;
    auto hash_ahead = [&](size_t def) {
        if (def >= defs_.size()) return;
        hashes[def % AHEAD] = hash_of(defs_[def].name());
        prefetch(&slots_[hashes[def % AHEAD] & mask]);
    };
    for (size_t def = 0; def < AHEAD; ++def) hash_ahead(def);
    for (size_t def = 0; def < defs_.size(); ++def) {
        const uint64_t hash = hashes[def % AHEAD];
        hash_ahead(def + AHEAD);
        insert(def, hash);
    }
}

const ConstantDef* NameIndex::find(std::string_view name) {
    if (defs_.empty() || name.empty() || !may_be(name.data(), name.size())) return nullptr;
    const uint64_t hash = hash_of(name);
    const uint32_t tag = tag_of(hash);
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot slot = slots_[i];
        if (slot.def == NO_DEF) return nullptr;
        if (slot.tag == tag && defs_[slot.def].name() == name) return &defs_[slot.def];
    }
}

// A later record of a name already present changes nothing: the first one wins.
void NameIndex::insert(size_t def, uint64_t hash) {
    const std::string_view name = defs_[def].name();
    const uint32_t tag = tag_of(hash);
    const size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    for (; slots_[i].def != NO_DEF; i = (i + 1) & mask) {
        if (slots_[i].tag == tag && defs_[slots_[i].def].name() == name) return;
    }
    slots_[i] = Slot{static_cast<uint32_t>(def), tag};
    const uint32_t bit = filter_bit(name.data(), name.size());
    filter_[bit / 64] |= uint64_t{1} << (bit % 64);
}

void NameIndex::set_pairs(std::string_view name) {
    auto set_pair = [this](uint32_t pair) { pairs_[pair / 64] |= uint64_t{1} << (pair % 64); };
    if (name.size() > 1) {
        set_pair(byte_pair(name[0], name[1]));
    } else {
        // A one-byte name is followed by whatever ends its run.
        for (int next = 0; next < 256; ++next) {
            if (!is_ident_char(static_cast<char>(next))) {
                set_pair(byte_pair(name[0], static_cast<char>(next)));
            }
        }
    }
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

// The name hash, folded so that the low bits, which pick the slot, see every byte.
uint64_t NameIndex::hash_of(std::string_view name) {
    const uint64_t hash = fnv1a(name);
    return hash ^ (hash >> 29);
}

}  // namespace tovrin
