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
    return classify<64>(p, available, fastest_block_classifier().names);
}

CollectorMasks classify_for_collector(const char* p, size_t available) {
    return classify<COLLECTOR_BLOCK_READS>(p, available, fastest_block_classifier().collector);
}

int64_t count_line_feeds(const char* begin, const char* end) {
    return fastest_block_classifier().line_feeds(begin, static_cast<size_t>(end - begin));
}

const char* find_line_feed(const char* begin, const char* end, int64_t nth) {
    // Whole stretches of 4 KiB are counted first, then the last one byte by byte.
    const auto line_feeds = fastest_block_classifier().line_feeds;
    while (end - begin >= 4096) {
        const int64_t here = line_feeds(begin, 4096);
        if (here >= nth) break;
        nth -= here;
        begin += 4096;
    }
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
