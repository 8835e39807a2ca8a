#include "scanner/byte_class.h"
#include "scanner/compiler.h"
#include "scanner/kernels/block_kernels.h"

#if defined(TOVRIN_HAS_AVX512_TARGET)
#include <immintrin.h>

namespace tovrin {

namespace {

// The classes a whole block to a vector, each answer a mask register, on processors
// that have AVX-512 F, BW and VBMI; picked at run time, so that the program still runs
// on those that do not.

constexpr bool no_class_from_128() {
    for (int c = 128; c < 256; ++c) {
        if (kByteClasses.of[c] != 0) return false;
    }
    return true;
}
static_assert(no_class_from_128(), "the names kernel looks up the classes of ASCII bytes alone");

TOVRIN_TARGET_AVX512 inline __m512i load_512(const void* p) {
    return _mm512_loadu_si512(p);
}

TOVRIN_TARGET_AVX512 inline __mmask64 equal_512(__m512i bytes, char c) {
    return _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(c));
}

// Each byte's classes, looked up by its low seven bits among the first 128 of the
// byte class table (vpermi2b); the bytes from 128 up, which have none, are masked off.
TOVRIN_TARGET_AVX512 NameMasks names_avx512(const char* p) {
    const __m512i low = load_512(kByteClasses.of);
    const __m512i high = load_512(kByteClasses.of + 64);
    const __m512i v = load_512(p);
    const __mmask64 ascii = ~_mm512_movepi8_mask(v);
    const __m512i classes = _mm512_permutex2var_epi8(low, v, high);
    return {_mm512_mask_test_epi8_mask(ascii, classes, _mm512_set1_epi8(CLASS_IDENT)),
            _mm512_mask_test_epi8_mask(ascii, classes, _mm512_set1_epi8(CLASS_DIGIT))};
}

// Zero in the lanes where the three letters of `word` begin, given the vectors at p,
// p + 1 and p + 2: the three differences are merged in one step (vpternlogd, A | B | C),
// so that no comparison waits for another.
TOVRIN_TARGET_AVX512 inline __m512i word_differences_512(__m512i first, __m512i second,
                                                         __m512i third, const char (&word)[4]) {
    return _mm512_ternarylogic_epi32(_mm512_xor_si512(first, _mm512_set1_epi8(word[0])),
                                     _mm512_xor_si512(second, _mm512_set1_epi8(word[1])),
                                     _mm512_xor_si512(third, _mm512_set1_epi8(word[2])), 0xFE);
}

// The lanes where either word begins are those where the smaller difference is zero.
TOVRIN_TARGET_AVX512 CollectorMasks collector_avx512(const char* p) {
    const __m512i first = load_512(p);
    const __m512i second = load_512(p + 1);
    const __m512i third = load_512(p + 2);
    const __m512i either = _mm512_min_epu8(word_differences_512(first, second, third, "fin"),
                                           word_differences_512(first, second, third, "int"));
    return {equal_512(first, '/'), _mm512_testn_epi8_mask(either, either)};
}

// Line feeds in 64 * n bytes, n at most 255: each match adds one to a byte counter,
// and the counters are summed at the end.
TOVRIN_TARGET_AVX512 int64_t line_feeds_in_blocks_avx512(const char* p, int n) {
    const __m512i one = _mm512_set1_epi8(1);
    __m512i counters = _mm512_setzero_si512();
    for (int i = 0; i < n; ++i) {
        const __mmask64 feeds = equal_512(load_512(p + ptrdiff_t{64} * i), '\n');
        counters = _mm512_mask_add_epi8(counters, feeds, counters, one);
    }
    // Summed through memory: GCC 12's own reductions warn of an undefined operand.
    uint64_t sums[8];
    _mm512_storeu_si512(sums, _mm512_sad_epu8(counters, _mm512_setzero_si512()));
    int64_t count = 0;
    for (const uint64_t sum : sums) count += static_cast<int64_t>(sum);
    return count;
}

// Each byte's row of the set, picked by its low four bits, tested for the bit its high
// four bits pick, both looked up among 16 bytes (vpermb); the lookups of a byte from 128
// up give zero, so that it is never a member.
TOVRIN_TARGET_AVX512 uint64_t openers_avx512(const char* p, const AsciiSet& set) {
    const __m512i rows =
        _mm512_zextsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(set.rows)));
    const __m512i bit_of_high =
        _mm512_set_epi64(0, 0, 0, 0, 0, 0, 0, static_cast<long long>(0x8040201008040201U));
    const __m512i nibble = _mm512_set1_epi8(0x0F);
    const __m512i v = load_512(p);
    const __mmask64 ascii = ~_mm512_movepi8_mask(v);
    const __m512i row = _mm512_maskz_permutexvar_epi8(ascii, _mm512_and_si512(v, nibble), rows);
    const __m512i high = _mm512_and_si512(_mm512_srli_epi16(v, 4), nibble);
    return _mm512_test_epi8_mask(row, _mm512_maskz_permutexvar_epi8(ascii, high, bit_of_high));
}

int64_t line_feeds(const char* p, size_t size) {
    return line_feeds_in_batches<64>(p, size, line_feeds_in_blocks_avx512);
}

}  // namespace

bool avx512_kernel(BlockClassifier& kernel) {
    if (!cpu_has_avx512()) return false;
    kernel = {"avx512", names_avx512, collector_avx512, line_feeds, openers_avx512};
    return true;
}

}  // namespace tovrin

#else

namespace tovrin {

bool avx512_kernel(BlockClassifier&) {
    return false;
}

}  // namespace tovrin

#endif
