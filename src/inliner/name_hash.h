// The hash of a constant's name, for the tables that look names up.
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

}  // namespace tovrin
