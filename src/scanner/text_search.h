// Searches over a whole zero-terminated text that skip most bytes 64 at a time:
// line feeds, the places where the declaration collector must look, and the
// identifier runs that could be a constant's name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tovrin {

// Number of line feeds in [begin, end).
int64_t count_line_feeds(const char* begin, const char* end);

// The `nth` (1-based) line feed in [begin, end), or nullptr when there are fewer.
const char* find_line_feed(const char* begin, const char* end, int64_t nth);

// Bit masks over 64 bytes of text, bit i standing for byte i.
struct NameMasks {
    uint64_t ident;  // identifier characters
    uint64_t digit;  // digits
};
struct CollectorMasks {
    uint64_t slash;    // "/"
    uint64_t keyword;  // where "fin" or "int" begins, so perhaps "final" or "int"
};

// A set of ASCII bytes, held as the block kernels look it up: bit h of `rows[l]`
// stands for the byte 16 * h + l. No byte from 128 up is a member.
struct AsciiSet {
    uint8_t rows[16] = {};

    void add(char c) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 128) rows[u & 15] = static_cast<uint8_t>(rows[u & 15] | 1U << (u >> 4));
    }
    // The membership rule; the kernels' openers() apply it to 64 bytes at once.
    bool has(char c) const {
        const auto u = static_cast<unsigned char>(c);
        return u < 128 && (rows[u & 15] >> (u >> 4) & 1) != 0;
    }
};

// Classify the 64 bytes at `p`, of which `available` (any number) belong to the
// text; bytes past those count as zero bytes and are never read. The collector's
// masks take in the two bytes after the block, where a keyword that begins in the
// block goes on.
NameMasks classify_for_names(const char* p, size_t available);
CollectorMasks classify_for_collector(const char* p, size_t available);
uint64_t classify_for_openers(const char* p, size_t available, const AsciiSet& set);
constexpr size_t COLLECTOR_BLOCK_READS = 66;

// Every way this build classifies a block held whole in memory (64 bytes, and for
// the collector the two after them) and counts line feeds, by name ("scalar", "sse2",
// "avx512", "avx2", "neon"), slowest first. They must all agree; tests hold each of
// them to the byte classes. `openers` marks the bytes that `set` has (AsciiSet::has); the sse2
// kernel, which has no byte shuffle to look the set up with, marks every byte, so a
// caller that filters by it still asks the set's own rule for each byte it lets by.
struct BlockClassifier {
    const char* name;
    NameMasks (*names)(const char* p);
    CollectorMasks (*collector)(const char* p);
    int64_t (*line_feeds)(const char* p, size_t size);
    uint64_t (*openers)(const char* p, const AsciiSet& set);
};
std::vector<BlockClassifier> block_classifiers();

// A choice of kernel: the kernel, and the name asked for that no kernel of `kernels`
// has, which was ignored (empty when none was).
struct KernelChoice {
    BlockClassifier kernel;
    std::string ignored;
};

// The kernel among `kernels` (block_classifiers()) that `wanted` names, else the one the
// build names in TOVRIN_KERNEL, else the fastest the processor has; `wanted` null or
// empty asks for none. A name no kernel has is ignored and kept in the choice, so that
// the program, not the scanner, tells of it.
KernelChoice choose_block_kernel(const std::vector<BlockClassifier>& kernels, const char* wanted);

// The choice the searches use, made once at the first call: for the name that
// TOVRIN_TEST_KERNEL in the environment gives (a testing aid; see kernels/dispatch.cpp).
const KernelChoice& block_kernel_choice();

// What a program says of the choice, without its name or a line end: that the name
// asked for was ignored, or empty when none was.
std::string kernel_choice_note(const KernelChoice& choice);

// The kernel of block_kernel_choice(). For a caller that classifies many whole blocks
// itself and the last, partial one through the functions above.
BlockClassifier chosen_block_classifier();

}  // namespace tovrin
