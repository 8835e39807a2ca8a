#include "scanner/text_search.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "scanner/kernels/block_kernels.h"

namespace tovrin {

namespace {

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
    return classify<64>(p, available, chosen_block_classifier().names);
}

CollectorMasks classify_for_collector(const char* p, size_t available) {
    return classify<COLLECTOR_BLOCK_READS>(p, available, chosen_block_classifier().collector);
}

uint64_t classify_for_openers(const char* p, size_t available, const AsciiSet& set) {
    const auto openers = chosen_block_classifier().openers;
    if (available >= 64) return openers(p, set);
    char padded[64] = {};
    std::memcpy(padded, p, available);
    return openers(padded, set);
}

namespace {

// Line feeds among the eight bytes of `word`: each byte that is one becomes a zero
// byte, marked exactly (no carry runs from one byte into the next) in its top bit, and
// the marks are summed by a multiplication into the top byte.
int line_feeds_in_word(uint64_t word) {
    constexpr uint64_t LOW7 = 0x7F7F7F7F7F7F7F7Fu;
    const uint64_t x = word ^ 0x0A0A0A0A0A0A0A0Au;
    const uint64_t zero_bytes = ~(((x & LOW7) + LOW7) | x | LOW7);
    return static_cast<int>(((zero_bytes >> 7) * 0x0101010101010101u) >> 56);
}

}  // namespace

// A short stretch, such as the line or two between two declarations, is counted a
// word at a time, without a call; a long one by the block kernel.
int64_t count_line_feeds(const char* begin, const char* end) {
    static const auto line_feeds = chosen_block_classifier().line_feeds;
    if (end - begin >= 256) return line_feeds(begin, static_cast<size_t>(end - begin));
    int64_t count = 0;
    for (; end - begin >= 8; begin += 8) {
        uint64_t word;
        std::memcpy(&word, begin, sizeof word);
        count += line_feeds_in_word(word);
    }
    for (; begin != end; ++begin) count += *begin == '\n';
    return count;
}

const char* find_line_feed(const char* begin, const char* end, int64_t nth) {
    // Far ones are found by counting whole stretches of 4 KiB first; near ones, the
    // usual case, are looked for one by one at once.
    static const auto line_feeds = chosen_block_classifier().line_feeds;
    while (nth > 8 && end - begin >= 4096) {
        const int64_t here = line_feeds(begin, 4096);
        if (here >= nth) break;
        nth -= here;
        begin += 4096;
    }
    for (;;) {
        const void* feed = std::memchr(begin, '\n', static_cast<size_t>(end - begin));
        if (feed == nullptr) return nullptr;
        if (--nth == 0) return static_cast<const char*>(feed);
        begin = static_cast<const char*>(feed) + 1;
    }
}

}  // namespace tovrin
