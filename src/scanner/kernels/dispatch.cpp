// Which block kernel the searches use: the fastest this processor has, unless the
// build names one (TOVRIN_KERNEL, which the build checks is one it has), or, as a
// testing aid, the environment names one (TOVRIN_TEST_KERNEL), so that a whole test
// suite can run on each kernel without a rebuild. Both are decided once, at first use;
// a name that cannot be honoured comes back in the choice, for the program to tell.
#include <cstdlib>
#include <cstring>

#include "scanner/kernels/block_kernels.h"

namespace tovrin {

namespace {

// The kernel called `name` among `kernels`, or null.
const BlockClassifier* named(const std::vector<BlockClassifier>& kernels, const char* name) {
    for (const BlockClassifier& kernel : kernels) {
        if (std::strcmp(kernel.name, name) == 0) return &kernel;
    }
    return nullptr;
}

// The build's choice; a kernel the build has but this processor lacks (AVX2, AVX-512) gives
// way to the scalar one, which every processor runs.
BlockClassifier built_choice(const std::vector<BlockClassifier>& kernels) {
#if defined(TOVRIN_KERNEL)
    const BlockClassifier* kernel = named(kernels, TOVRIN_KERNEL);
    return kernel != nullptr ? *kernel : kernels.front();
#else
    return kernels.back();
#endif
}

}  // namespace

KernelChoice choose_block_kernel(const std::vector<BlockClassifier>& kernels, const char* wanted) {
    if (wanted == nullptr || *wanted == '\0') return {built_choice(kernels), std::string()};
    if (const BlockClassifier* kernel = named(kernels, wanted)) return {*kernel, std::string()};
    // A testing aid that cannot be honoured is ignored; the choice tells of it.
    return {built_choice(kernels), wanted};
}

const KernelChoice& block_kernel_choice() {
    static const KernelChoice chosen =
        choose_block_kernel(block_classifiers(), std::getenv("TOVRIN_TEST_KERNEL"));
    return chosen;
}

std::string kernel_choice_note(const KernelChoice& choice) {
    if (choice.ignored.empty()) return std::string();
    return "TOVRIN_TEST_KERNEL=" + choice.ignored + " ignored: no such kernel on this processor";
}

BlockClassifier chosen_block_classifier() {
    return block_kernel_choice().kernel;
}

std::vector<BlockClassifier> block_classifiers() {
    std::vector<BlockClassifier> all{scalar_kernel()};
    BlockClassifier kernel;
    if (sse2_kernel(kernel)) all.push_back(kernel);
    // AVX-512 before AVX2: it is the slower of the two on the engine as measured (each
    // block's masks reach the general registers later, and the collector, which stops
    // at nearly every line, waits for them), so it runs only where it is named.
    if (avx512_kernel(kernel)) all.push_back(kernel);
    if (avx2_kernel(kernel)) all.push_back(kernel);
    if (neon_kernel(kernel)) all.push_back(kernel);
    return all;
}

}  // namespace tovrin
