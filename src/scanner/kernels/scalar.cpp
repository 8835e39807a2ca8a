/*
 * Classifies a 64-byte block one byte at a time in plain C++, bit i of a mask standing for byte i,
 * and needs no processor feature beyond the language itself.
 */
#include "scanner/byte_class.h"
#include "scanner/kernels/block_kernels.h"

namespace tovrin {

namespace {

NameMasks names(const char* p) {
    NameMasks m{0, 0};
    for (int i = 0; i < 64; ++i) {
        if (is_ident_char(p[i])) m.ident |= uint64_t{1} << i;
        if (is_digit(p[i])) m.digit |= uint64_t{1} << i;
    }
    return m;
}

CollectorMasks collector(const char* p) {
    CollectorMasks m{0, 0};
    for (int i = 0; i < 64; ++i) {
        if (p[i] == '/') m.slash |= uint64_t{1} << i;
        // At i = 63 this may read p[64] and p[65], so 66 bytes must be readable; && reads a later
        // byte only when the earlier ones match.
        if ((p[i] == 'f' && p[i + 1] == 'i' && p[i + 2] == 'n') ||
            (p[i] == 'i' && p[i + 1] == 'n' && p[i + 2] == 't')) {
            m.keyword |= uint64_t{1} << i;
        }
    }
    return m;
}

uint64_t openers(const char* p, const AsciiSet& set) {
    uint64_t m = 0;
    for (int i = 0; i < 64; ++i) {
        if (set.has(p[i])) m |= uint64_t{1} << i;
    }
    return m;
}

}  // namespace

int64_t line_feeds_scalar(const char* p, size_t size) {
    int64_t count = 0;
    for (size_t i = 0; i < size; ++i) count += p[i] == '\n';
    return count;
}

BlockClassifier scalar_kernel() {
    return {"scalar", names, collector, line_feeds_scalar, openers};
}

}  // namespace tovrin
