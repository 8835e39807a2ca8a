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
// run. Defined where the compiler offers both. The processor is asked directly (cpuid,
// and xgetbv for whether the system saves the 256-bit registers), not through the
// compiler's runtime library, which not every toolchain links (Zig's, for macOS, musl
// and Windows, lacks the data __builtin_cpu_supports reads).
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>

#define TOVRIN_HAS_AVX2_TARGET 1
#define TOVRIN_TARGET_AVX2 __attribute__((target("avx2")))
namespace tovrin {
inline bool cpu_has_avx2() {
    constexpr unsigned osxsave = 1U << 27, avx = 1U << 28, avx2 = 1U << 5;
    constexpr unsigned sse_and_avx_state = 0x6;
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid_max(0, nullptr) < 7) return false;
    __cpuid(1, a, b, c, d);
    if ((c & osxsave) == 0 || (c & avx) == 0) return false;
    unsigned enabled = 0, high = 0;
    __asm__("xgetbv" : "=a"(enabled), "=d"(high) : "c"(0));
    if ((enabled & sse_and_avx_state) != sse_and_avx_state) return false;
    __cpuid_count(7, 0, a, b, c, d);
    return (b & avx2) != 0;
}
}  // namespace tovrin
#endif
