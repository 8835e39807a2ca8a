/*
 * Classifies text in blocks of 64 bytes with AVX2, as two 32-byte halves whose results are joined
 * into 64-bit masks, bit k standing for the byte at p + k. One function marks identifier
 * characters and digits, one marks slashes and possible keyword starts, one marks bytes that
 * belong to a given set, and one counts line feeds. They are reached through the table that
 * avx2_kernel() fills, which it does only after the processor check passes.
 */
#include "scanner/compiler.h"
#include "scanner/kernels/block_kernels.h"

#if defined(TOVRIN_HAS_AVX2_TARGET)
#include <immintrin.h>

namespace tovrin {

namespace {

// The classes 32 bytes at a time, on processors that have AVX2; picked at run
// time, so that the program still runs on those that do not.

TOVRIN_TARGET_AVX2 __m256i load_256(const char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// AVX2 compares bytes only as signed, so the range is moved to start at -128 and one comparison
// tests both ends. For '0' and 10, '9' becomes -119, below the limit of -118, while ':' becomes
// -118 and fails.
TOVRIN_TARGET_AVX2 __m256i in_range_256(__m256i bytes, char low, int count) {
    const __m256i shifted = _mm256_add_epi8(bytes, _mm256_set1_epi8(static_cast<char>(0x80 - low)));
    return _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(-128 + count)), shifted);
}

TOVRIN_TARGET_AVX2 uint64_t bits_256(__m256i bytes, int shift) {
    // The cast to uint32_t comes before the widening: a match in byte 31 makes the int negative,
    // and sign extension would set all the upper 32 bits.
    return static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(bytes))) << shift;
}

TOVRIN_TARGET_AVX2 __m256i ident_chars_256(__m256i v, __m256i digit) {
    // Setting bit 0x20 folds capitals onto small letters, and no byte other than a letter lands in
    // the range: '@' becomes 0x60 and '[' becomes 0x7B, just outside it.
    const __m256i letter = in_range_256(_mm256_or_si256(v, _mm256_set1_epi8(0x20)), 'a', 26);
    const __m256i underscore = _mm256_cmpeq_epi8(v, _mm256_set1_epi8('_'));
    const __m256i dot = _mm256_cmpeq_epi8(v, _mm256_set1_epi8('.'));
    return _mm256_or_si256(_mm256_or_si256(letter, digit), _mm256_or_si256(underscore, dot));
}

TOVRIN_TARGET_AVX2 NameMasks names_in_full_block_avx2(const char* p) {
    NameMasks m{0, 0};
    for (int i = 0; i < 2; ++i) {
        const __m256i v = load_256(p + ptrdiff_t{32} * i);
        const __m256i digit = in_range_256(v, '0', 10);
        m.ident |= bits_256(ident_chars_256(v, digit), 32 * i);
        m.digit |= bits_256(digit, 32 * i);
    }
    return m;
}

// Reads 66 bytes from `p`, two past the block, so that a word starting at byte 62 or 63 is still
// seen. A keyword bit is only a candidate: "finish" and "print" set one too.
TOVRIN_TARGET_AVX2 CollectorMasks collector_in_full_block_avx2(const char* p) {
    CollectorMasks m{0, 0};
    for (int i = 0; i < 2; ++i) {
        const char* q = p + ptrdiff_t{32} * i;
        const __m256i first = load_256(q);
        const __m256i second = load_256(q + 1);
        const __m256i third = load_256(q + 2);
        const __m256i fin =
            _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi8(first, _mm256_set1_epi8('f')),
                                              _mm256_cmpeq_epi8(second, _mm256_set1_epi8('i'))),
                             _mm256_cmpeq_epi8(third, _mm256_set1_epi8('n')));
        const __m256i int_ =
            _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi8(first, _mm256_set1_epi8('i')),
                                              _mm256_cmpeq_epi8(second, _mm256_set1_epi8('n'))),
                             _mm256_cmpeq_epi8(third, _mm256_set1_epi8('t')));
        m.slash |= bits_256(_mm256_cmpeq_epi8(first, _mm256_set1_epi8('/')), 32 * i);
        m.keyword |= bits_256(_mm256_or_si256(fin, int_), 32 * i);
    }
    return m;
}

// Line feeds in 32 * n bytes, n at most 255: each match subtracts one from a byte
// counter, and the counters are summed at the end.
TOVRIN_TARGET_AVX2 int64_t line_feeds_in_blocks_avx2(const char* p, int n) {
    const __m256i feed = _mm256_set1_epi8('\n');
    __m256i counters = _mm256_setzero_si256();
    for (int i = 0; i < n; ++i) {
        counters =
            _mm256_sub_epi8(counters, _mm256_cmpeq_epi8(load_256(p + ptrdiff_t{32} * i), feed));
    }
    // Adds each group of eight counters into a 64-bit lane, at most 8 * 255 = 2040, so nothing
    // overflows.
    const __m256i sums = _mm256_sad_epu8(counters, _mm256_setzero_si256());
    return _mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) +
           _mm256_extract_epi64(sums, 2) + _mm256_extract_epi64(sums, 3);
}

// Each byte's row of the set, picked by its low four bits, tested for the bit its high
// four bits pick: none for a byte from 128 up.
TOVRIN_TARGET_AVX2 uint64_t openers_avx2(const char* p, const AsciiSet& set) {
    // The shuffle looks up within each 128-bit half separately, so both tables are repeated in the
    // two halves. '_' (0x5F) takes row 15 and bit 5.
    const __m256i rows =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(set.rows)));
    const __m256i bit_of_high =
        _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 8, 16, 32,
                         64, -128, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    uint64_t outside = 0;
    for (int i = 0; i < 2; ++i) {
        const __m256i v = load_256(p + ptrdiff_t{32} * i);
        const __m256i row = _mm256_shuffle_epi8(rows, _mm256_and_si256(v, nibble));
        // The shift works on 16-bit units and drags in bits of the neighbouring byte, which the
        // mask removes.
        const __m256i bit =
            _mm256_shuffle_epi8(bit_of_high, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
        // Misses are gathered, not hits: a byte from 128 up has a zero `bit`, so comparing the
        // result with `bit` would count it as a member.
        outside |=
            bits_256(_mm256_cmpeq_epi8(_mm256_and_si256(row, bit), _mm256_setzero_si256()), 32 * i);
    }
    return ~outside;
}

int64_t line_feeds(const char* p, size_t size) {
    return line_feeds_in_batches<32>(p, size, line_feeds_in_blocks_avx2);
}

}  // namespace

// When this returns false, `kernel` is left as it was.
bool avx2_kernel(BlockClassifier& kernel) {
    if (!cpu_has_avx2()) return false;
    kernel = {"avx2", names_in_full_block_avx2, collector_in_full_block_avx2, line_feeds,
              openers_avx2};
    return true;
}

}  // namespace tovrin

#else

namespace tovrin {

bool avx2_kernel(BlockClassifier&) {
    return false;
}

}  // namespace tovrin

#endif
