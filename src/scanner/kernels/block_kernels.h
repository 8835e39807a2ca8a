// The block kernels: one way each to classify 64 bytes of text for the searches, and
// to count line feeds. Every build has the scalar kernel; x86-64 builds have SSE2 (their
// baseline), and AVX2 and AVX-512 where the processor has them; aarch64 builds have NEON
// (their baseline).
#pragma once

#include <algorithm>

#include "scanner/text_search.h"

namespace tovrin {

BlockClassifier scalar_kernel();
// Each of these is false where this build or processor lacks the kernel.
bool sse2_kernel(BlockClassifier& kernel);
bool avx2_kernel(BlockClassifier& kernel);
bool avx512_kernel(BlockClassifier& kernel);
bool neon_kernel(BlockClassifier& kernel);

// Line feeds in [p, p + size), one byte at a time: the tail every kernel leaves.
int64_t line_feeds_scalar(const char* p, size_t size);

// Line feeds in [p, p + size): `in_blocks(q, n)` counts them in n vectors of `width`
// bytes from q, n at most 255 so that a byte counter cannot overflow; the bytes after
// the last whole vector are counted one at a time.
template <size_t width, class InBlocks>
int64_t line_feeds_in_batches(const char* p, size_t size, InBlocks in_blocks) {
    int64_t count = 0;
    for (size_t blocks; (blocks = std::min<size_t>(size / width, 255)) != 0;) {
        count += in_blocks(p, static_cast<int>(blocks));
        p += width * blocks;
        size -= width * blocks;
    }
    return count + line_feeds_scalar(p, size);
}

}  // namespace tovrin
