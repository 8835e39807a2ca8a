#include "scanner/kernels/block_kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace tovrin {

namespace {

// Bytes in [low, low + count), by a signed comparison after a shift: SSE2 compares
// signed bytes only.
__m128i in_range(__m128i bytes, char low, int count) {
    const __m128i shifted = _mm_add_epi8(bytes, _mm_set1_epi8(static_cast<char>(0x80 - low)));
    return _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(-128 + count)));
}

uint64_t bits(__m128i bytes, int shift) {
    return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(bytes))) << shift;
}

__m128i load(const char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

__m128i digits(__m128i v) {
    return in_range(v, '0', 10);
}

__m128i ident_chars(__m128i v, __m128i digit) {
    // Setting bit 5 folds upper-case letters onto lower-case ones.
    const __m128i letter = in_range(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 26);
    const __m128i underscore = _mm_cmpeq_epi8(v, _mm_set1_epi8('_'));
    const __m128i dot = _mm_cmpeq_epi8(v, _mm_set1_epi8('.'));
    return _mm_or_si128(_mm_or_si128(letter, digit), _mm_or_si128(underscore, dot));
}

NameMasks names_in_full_block(const char* p) {
    NameMasks m{0, 0};
    for (int i = 0; i < 4; ++i) {
        const __m128i v = load(p + ptrdiff_t{16} * i);
        const __m128i digit = digits(v);
        m.ident |= bits(ident_chars(v, digit), 16 * i);
        m.digit |= bits(digit, 16 * i);
    }
    return m;
}

// "fin" or "int" beginning in each lane of the vector at `p`.
__m128i keyword_starts(const char* p) {
    const __m128i first = load(p);
    const __m128i second = load(p + 1);
    const __m128i third = load(p + 2);
    const __m128i fin = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(first, _mm_set1_epi8('f')),
                                                    _mm_cmpeq_epi8(second, _mm_set1_epi8('i'))),
                                      _mm_cmpeq_epi8(third, _mm_set1_epi8('n')));
    const __m128i int_ = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(first, _mm_set1_epi8('i')),
                                                     _mm_cmpeq_epi8(second, _mm_set1_epi8('n'))),
                                       _mm_cmpeq_epi8(third, _mm_set1_epi8('t')));
    return _mm_or_si128(fin, int_);
}

CollectorMasks collector_in_full_block(const char* p) {
    CollectorMasks m{0, 0};
    for (int i = 0; i < 4; ++i) {
        const char* q = p + ptrdiff_t{16} * i;
        m.slash |= bits(_mm_cmpeq_epi8(load(q), _mm_set1_epi8('/')), 16 * i);
        m.keyword |= bits(keyword_starts(q), 16 * i);
    }
    return m;
}

// Line feeds in 16 * n bytes, n at most 255: each match subtracts one from a byte
// counter, and the counters are summed at the end.
int64_t line_feeds_in_blocks(const char* p, int n) {
    const __m128i feed = _mm_set1_epi8('\n');
    __m128i counters = _mm_setzero_si128();
    for (int i = 0; i < n; ++i) {
        counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(load(p + ptrdiff_t{16} * i), feed));
    }
    const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
    return _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums));
}

int64_t line_feeds(const char* p, size_t size) {
    return line_feeds_in_batches<16>(p, size, line_feeds_in_blocks);
}

// Without a byte shuffle the set cannot be looked up a vector at a time: every byte
// is marked, and the caller's own test decides.
uint64_t openers(const char*, const AsciiSet&) {
    return ~uint64_t{0};
}

}  // namespace

bool sse2_kernel(BlockClassifier& kernel) {
    kernel = {"sse2", names_in_full_block, collector_in_full_block, line_feeds, openers};
    return true;
}

}  // namespace tovrin

#else

namespace tovrin {

bool sse2_kernel(BlockClassifier&) {
    return false;
}

}  // namespace tovrin

#endif
