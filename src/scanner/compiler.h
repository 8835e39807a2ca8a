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

// Index of the highest set bit; `bits` must not be zero.
inline int highest_bit(uint64_t bits) {
#if defined(_MSC_VER) && !defined(__clang__)
    unsigned long index;
    _BitScanReverse64(&index, bits);
    return static_cast<int>(index);
#else
    return 63 - __builtin_clzll(bits);
#endif
}

}  // namespace tovrin

// Keeps a function out of the loops that call it, for a path they seldom take.
#if defined(_MSC_VER) && !defined(__clang__)
#define TOVRIN_NOINLINE __declspec(noinline)
#else
#define TOVRIN_NOINLINE __attribute__((noinline))
#endif

// Marks a function compiled for AVX2 or AVX-512 within a build for the x86-64 baseline,
// and tells whether the processor has them, so that such a function is called only
// where it can run. Defined where the compiler offers both. The processor is asked
// directly (cpuid, and xgetbv for whether the system saves the registers), not through
// the compiler's runtime library, which not every toolchain links (Zig's, for macOS,
// musl and Windows, lacks the data __builtin_cpu_supports reads).
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>

#define TOVRIN_HAS_AVX2_TARGET 1
#define TOVRIN_TARGET_AVX2 __attribute__((target("avx2")))
#define TOVRIN_HAS_AVX512_TARGET 1
#define TOVRIN_TARGET_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))
namespace tovrin {
// Whether the system saves every register state in `state` (XCR0's bits) and the
// processor has every feature of cpuid leaf 7 in `leaf7_b` and `leaf7_c`.
inline bool cpu_has(unsigned state, unsigned leaf7_b, unsigned leaf7_c) {
    constexpr unsigned osxsave = 1U << 27, avx = 1U << 28;
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid_max(0, nullptr) < 7) return false;
    __cpuid(1, a, b, c, d);
    if ((c & osxsave) == 0 || (c & avx) == 0) return false;
    unsigned enabled = 0, high = 0;
    __asm__("xgetbv" : "=a"(enabled), "=d"(high) : "c"(0));
    if ((enabled & state) != state) return false;
    __cpuid_count(7, 0, a, b, c, d);
    return (b & leaf7_b) == leaf7_b && (c & leaf7_c) == leaf7_c;
}

// SSE and AVX state saved, and AVX2.
inline bool cpu_has_avx2() {
    return cpu_has(0x6, 1U << 5, 0);
}

// Also the opmask and all 512-bit register state saved, and AVX-512 F, BW and VBMI.
// macOS saves the 512-bit state only once a thread first uses it, so XCR0 does not show
// it there beforehand and such a processor runs the AVX2 kernel.
inline bool cpu_has_avx512() {
    constexpr unsigned opmask_and_zmm_state = 0xE0;
    constexpr unsigned f = 1U << 16, bw = 1U << 30, vbmi = 1U << 1;
    return cpu_has(0x6 | opmask_and_zmm_state, f | bw, vbmi);
}
}  // namespace tovrin
#endif
