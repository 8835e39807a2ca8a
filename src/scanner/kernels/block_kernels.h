// The block kernels: one way each to classify 64 bytes of text for the searches, and
// to count line feeds. Every build has the scalar kernel; x86-64 builds have SSE2 (their
// baseline) and AVX2 where the processor has it; aarch64 builds have NEON (theirs).
#pragma once

#include "scanner/text_search.h"

namespace tovrin {

BlockClassifier scalar_kernel();
// Each of these is false where this build or processor lacks the kernel.
bool sse2_kernel(BlockClassifier& kernel);
bool avx2_kernel(BlockClassifier& kernel);
bool neon_kernel(BlockClassifier& kernel);

// Line feeds in [p, p + size), one byte at a time: the tail every kernel leaves.
int64_t line_feeds_scalar(const char* p, size_t size);

}  // namespace tovrin
