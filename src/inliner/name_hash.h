// The hash of a constant's name, and the key of its first two bytes, for the tables and
// filters that look names up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tovrin {

// FNV-1a over the name's bytes: short names hash in a few steps.
inline uint64_t fnv1a(std::string_view name) {
    uint64_t hash = 14695981039346656037ULL;
    for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    return hash;
}

// A name's first two bytes as one key below 65536, for the filters that turn most
// identifiers away before any hashing.
inline uint32_t byte_pair(char first, char second) {
    return static_cast<unsigned char>(first) |
           static_cast<uint32_t>(static_cast<unsigned char>(second)) << 8;
}

// The first two bytes and the length of each of a set of names, a bit for each: whether
// a word may be one of the names by those alone. The length tells most of the words
// that begin as a name does apart from it: the language's words and the common short
// names ("in" begins "int" and "index").
class NameOpenings {
public:
    // Notes a name of the set.
    void add(std::string_view name) {
        if (name.size() >= 2) set(key(name[0], name[1], name.size()));
    }
    // Whether a name of `length` bytes beginning with `first` and `second` may be in
    // the set.
    bool has(char first, char second, size_t length) const {
        const uint32_t at = key(first, second, length);
        return (bits_[at / 64] >> at % 64 & 1) != 0;
    }
    // Whether `name` may be in the set: never false for a name added, always true for
    // a name of fewer than two bytes, and false for most other words.
    bool may_hold(std::string_view name) const {
        return name.size() < 2 || has(name[0], name[1], name.size());
    }

private:
    // Names of 15 bytes and more share one length.
    static uint32_t key(char first, char second, size_t length) {
        return byte_pair(first, second) << 4 | static_cast<uint32_t>(length < 15 ? length : 15);
    }
    void set(uint32_t at) { bits_[at / 64] |= uint64_t{1} << at % 64; }
    std::vector<uint64_t> bits_ = std::vector<uint64_t>((size_t{1} << 20) / 64);
};

}  // namespace tovrin
