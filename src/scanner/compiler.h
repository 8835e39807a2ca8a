// What the fast searches need of the compiler beyond standard C++: a port to another
// compiler changes this file alone.
#pragma once

#include <cstdint>

#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif

namespace tovrin {

// Index of the lowest set bit; `bits` must not be zero.
inline int lowest_bit(uint64_t bits) {
#if defined(_MSC_VER) && !defined(__clang__)
    unsigned long index;
    _BitScanForward64(&index, bits);
    return static_cast<int>(index);
#else
    return __builtin_ctzll(bits);
#endif
}

}  // namespace tovrin

// Marks a function compiled for AVX2 within a build for the x86-64 baseline, and tells
// whether the processor has AVX2, so that such a function is called only where it can
// run. Defined where the compiler offers both.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TOVRIN_HAS_AVX2_TARGET 1
#define TOVRIN_TARGET_AVX2 __attribute__((target("avx2")))
namespace tovrin {
inline bool cpu_has_avx2() {
    return __builtin_cpu_supports("avx2");
}
}  // namespace tovrin
#endif
