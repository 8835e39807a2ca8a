#include "scanner/kernels/block_kernels.h"

#if defined(__aarch64__) && defined(__ARM_NEON)
#include <arm_neon.h>

namespace tovrin {

namespace {

uint8x16_t load(const char* p) {
    return vld1q_u8(reinterpret_cast<const uint8_t*>(p));
}

uint8x16_t in_range(uint8x16_t bytes, char low, int count) {
    return vcltq_u8(vsubq_u8(bytes, vdupq_n_u8(static_cast<uint8_t>(low))),
                    vdupq_n_u8(static_cast<uint8_t>(count)));
}

uint8x16_t equal(uint8x16_t bytes, char c) {
    return vceqq_u8(bytes, vdupq_n_u8(static_cast<uint8_t>(c)));
}

// One bit a byte from four all-ones-or-zero vectors: each lane keeps its own bit of
// its group of eight, and pairwise sums gather the groups into bytes.
uint64_t bits(uint8x16_t a, uint8x16_t b, uint8x16_t c, uint8x16_t d) {
    static const uint8_t lane_bits[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t mask = vld1q_u8(lane_bits);
    const uint8x16_t ab = vpaddq_u8(vandq_u8(a, mask), vandq_u8(b, mask));
    const uint8x16_t cd = vpaddq_u8(vandq_u8(c, mask), vandq_u8(d, mask));
    const uint8x16_t all = vpaddq_u8(ab, cd);
    return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(all, all)), 0);
}

uint8x16_t ident_chars(uint8x16_t v, uint8x16_t digit) {
    // Setting bit 5 folds upper-case letters onto lower-case ones.
    const uint8x16_t letter = in_range(vorrq_u8(v, vdupq_n_u8(0x20)), 'a', 26);
    return vorrq_u8(vorrq_u8(letter, digit), vorrq_u8(equal(v, '_'), equal(v, '.')));
}

NameMasks names(const char* p) {
    uint8x16_t ident[4];
    uint8x16_t digit[4];
    for (int i = 0; i < 4; ++i) {
        const uint8x16_t v = load(p + 16 * i);
        digit[i] = in_range(v, '0', 10);
        ident[i] = ident_chars(v, digit[i]);
    }
    return {bits(ident[0], ident[1], ident[2], ident[3]),
            bits(digit[0], digit[1], digit[2], digit[3])};
}

// "fin" or "int" beginning in each lane of the vector at `p`.
uint8x16_t keyword_starts(const char* p) {
    const uint8x16_t first = load(p);
    const uint8x16_t second = load(p + 1);
    const uint8x16_t third = load(p + 2);
    const uint8x16_t fin =
        vandq_u8(vandq_u8(equal(first, 'f'), equal(second, 'i')), equal(third, 'n'));
    const uint8x16_t int_ =
        vandq_u8(vandq_u8(equal(first, 'i'), equal(second, 'n')), equal(third, 't'));
    return vorrq_u8(fin, int_);
}

CollectorMasks collector(const char* p) {
    uint8x16_t slash[4];
    uint8x16_t keyword[4];
    for (int i = 0; i < 4; ++i) {
        slash[i] = equal(load(p + 16 * i), '/');
        keyword[i] = keyword_starts(p + 16 * i);
    }
    return {bits(slash[0], slash[1], slash[2], slash[3]),
            bits(keyword[0], keyword[1], keyword[2], keyword[3])};
}

// Line feeds in 16 * n bytes, n at most 255: each match subtracts one from a byte
// counter, and the counters are summed at the end.
int64_t line_feeds_in_blocks(const char* p, int n) {
    uint8x16_t counters = vdupq_n_u8(0);
    for (int i = 0; i < n; ++i) counters = vsubq_u8(counters, equal(load(p + 16 * i), '\n'));
    return vaddlvq_u8(counters);
}

// Each byte's row of the set, picked by its low four bits, tested for the bit its high
// four bits pick: none for a byte from 128 up.
uint64_t openers(const char* p, const AsciiSet& set) {
    static const uint8_t bit_of_high_bytes[16] = {1, 2, 4, 8, 16, 32, 64, 128,
                                                  0, 0, 0, 0, 0,  0,  0,  0};
    const uint8x16_t rows = vld1q_u8(set.rows);
    const uint8x16_t bit_of_high = vld1q_u8(bit_of_high_bytes);
    uint8x16_t member[4];
    for (int i = 0; i < 4; ++i) {
        const uint8x16_t v = load(p + 16 * i);
        const uint8x16_t row = vqtbl1q_u8(rows, vandq_u8(v, vdupq_n_u8(0x0F)));
        member[i] = vtstq_u8(row, vqtbl1q_u8(bit_of_high, vshrq_n_u8(v, 4)));
    }
    return bits(member[0], member[1], member[2], member[3]);
}

int64_t line_feeds(const char* p, size_t size) {
    return line_feeds_in_batches<16>(p, size, line_feeds_in_blocks);
}

}  // namespace

bool neon_kernel(BlockClassifier& kernel) {
    kernel = {"neon", names, collector, line_feeds, openers};
    return true;
}

}  // namespace tovrin

#else

namespace tovrin {

bool neon_kernel(BlockClassifier&) {
    return false;
}

}  // namespace tovrin

#endif
