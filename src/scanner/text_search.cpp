#include "scanner/text_search.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "scanner/byte_class.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TOVRIN_AVX2 1
#endif

namespace tovrin {

namespace {

#if defined(__SSE2__)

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

#if defined(TOVRIN_AVX2)

// The same classes 32 bytes at a time, on processors that have AVX2; picked at run
// time, so that the program still runs on those that do not.
#define TOVRIN_TARGET_AVX2 __attribute__((target("avx2")))

TOVRIN_TARGET_AVX2 __m256i load_256(const char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

TOVRIN_TARGET_AVX2 __m256i in_range_256(__m256i bytes, char low, int count) {
    const __m256i shifted = _mm256_add_epi8(bytes, _mm256_set1_epi8(static_cast<char>(0x80 - low)));
    return _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(-128 + count)), shifted);
}

TOVRIN_TARGET_AVX2 uint64_t bits_256(__m256i bytes, int shift) {
    return static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(bytes))) << shift;
}

TOVRIN_TARGET_AVX2 __m256i ident_chars_256(__m256i v, __m256i digit) {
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

// Line feeds in 32 * n bytes, n at most 255, as line_feeds_in_blocks counts them.
TOVRIN_TARGET_AVX2 int64_t line_feeds_in_blocks_avx2(const char* p, int n) {
    const __m256i feed = _mm256_set1_epi8('\n');
    __m256i counters = _mm256_setzero_si256();
    for (int i = 0; i < n; ++i) {
        counters =
            _mm256_sub_epi8(counters, _mm256_cmpeq_epi8(load_256(p + ptrdiff_t{32} * i), feed));
    }
    const __m256i sums = _mm256_sad_epu8(counters, _mm256_setzero_si256());
    return _mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) +
           _mm256_extract_epi64(sums, 2) + _mm256_extract_epi64(sums, 3);
}

bool has_avx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

#endif

#else

NameMasks names_in_full_block(const char* p) {
    NameMasks m{0, 0};
    for (int i = 0; i < 64; ++i) {
        if (is_ident_char(p[i])) m.ident |= uint64_t{1} << i;
        if (is_digit(p[i])) m.digit |= uint64_t{1} << i;
    }
    return m;
}

CollectorMasks collector_in_full_block(const char* p) {
    CollectorMasks m{0, 0};
    for (int i = 0; i < 64; ++i) {
        if (p[i] == '/') m.slash |= uint64_t{1} << i;
        if ((p[i] == 'f' && p[i + 1] == 'i' && p[i + 2] == 'n') ||
            (p[i] == 'i' && p[i + 1] == 'n' && p[i + 2] == 't')) {
            m.keyword |= uint64_t{1} << i;
        }
    }
    return m;
}

#endif

// Calls `classify`, which reads `reads` bytes from `p`, through a zero-padded copy
// when fewer belong to the text.
template <size_t reads, class Masks>
Masks classify(const char* p, size_t available, Masks (*classify)(const char*)) {
    if (available >= reads) return classify(p);
    char padded[reads] = {};
    std::memcpy(padded, p, available);
    return classify(padded);
}

}  // namespace

NameMasks classify_for_names(const char* p, size_t available) {
    return classify<64>(p, available, fastest_block_classifier().names);
}

CollectorMasks classify_for_collector(const char* p, size_t available) {
    return classify<COLLECTOR_BLOCK_READS>(p, available, fastest_block_classifier().collector);
}

BlockClassifier fastest_block_classifier() {
    static const BlockClassifier fastest = block_classifiers().back();
    return fastest;
}

std::vector<BlockClassifier> block_classifiers() {
#if defined(__SSE2__)
    std::vector<BlockClassifier> all{{"sse2", names_in_full_block, collector_in_full_block}};
#else
    std::vector<BlockClassifier> all{{"plain", names_in_full_block, collector_in_full_block}};
#endif
#if defined(TOVRIN_AVX2)
    if (has_avx2()) all.push_back({"avx2", names_in_full_block_avx2, collector_in_full_block_avx2});
#endif
    return all;
}

int64_t count_line_feeds(const char* begin, const char* end) {
    int64_t count = 0;
#if defined(TOVRIN_AVX2)
    if (has_avx2()) {
        while (end - begin >= 32) {
            const int blocks = static_cast<int>(std::min<ptrdiff_t>((end - begin) / 32, 255));
            count += line_feeds_in_blocks_avx2(begin, blocks);
            begin += ptrdiff_t{32} * blocks;
        }
    }
#endif
#if defined(__SSE2__)
    while (end - begin >= 16) {
        const int blocks = static_cast<int>(std::min<ptrdiff_t>((end - begin) / 16, 255));
        count += line_feeds_in_blocks(begin, blocks);
        begin += ptrdiff_t{16} * blocks;
    }
#endif
    for (; begin != end; ++begin) count += *begin == '\n';
    return count;
}

const char* find_line_feed(const char* begin, const char* end, int64_t nth) {
#if defined(__SSE2__)
    // Whole stretches of 4 KiB are counted first, then the last one byte by byte.
    while (end - begin >= 4096) {
        const int64_t here =
            line_feeds_in_blocks(begin, 255) + line_feeds_in_blocks(begin + 4080, 1);
        if (here >= nth) break;
        nth -= here;
        begin += 4096;
    }
#endif
    for (; begin != end; ++begin) {
        if (*begin == '\n' && --nth == 0) return begin;
    }
    return nullptr;
}

const char* last_line_feed(const char* begin, const char* end) {
    while (end != begin) {
        if (*--end == '\n') return end;
    }
    return nullptr;
}

}  // namespace tovrin
