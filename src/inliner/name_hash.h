// The hash of a constant's name, and the key of its first two bytes, for the tables and
// filters that look names up.
#pragma once

#include <cstdint>
#include <string_view>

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

}  // namespace tovrin
