// Fuzz target for the whole rewrite: the engine, traced, untraced and as spans, against
// the token-by-token reference (records, text, count, trace) and, without any collected
// declaration, against the text itself; and the trace ends on the line the text's line
// feeds lead to, its numbers never going back. The careful edit of the same text takes
// out whole ranges, in order and apart, and leaves every comment and literal it keeps
// as it stood.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "inliner/careful_edit.h"
#include "inliner/constant_inliner.h"
#include "scanner/scanner.h"
#include "support/reference.h"

using namespace tovrin;

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    (void)std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// The numbers of the trace's lines, in order.
std::vector<int64_t> trace_numbers(const std::string& trace) {
    std::vector<int64_t> numbers;
    for (size_t at = 0; at < trace.size();) {
        const size_t end = trace.find('\n', at);
        numbers.push_back(std::strtoll(trace.c_str() + at + 8, nullptr, 10));
        at = end + 1;
    }
    return numbers;
}

// Each comment and literal of the zero-terminated `text`, counted.
std::map<std::string, int> asides_of(const char* text) {
    std::map<std::string, int> counted;
    for (const AsidePiece& piece : find_asides(text)) {
        ++counted[std::string(text + piece.from, piece.to - piece.from)];
    }
    return counted;
}

// The careful edit of the text, every declaration inlined. Where no comment or literal
// reaches over the edge of what it takes out (the collector, which knows no literal,
// may find a declaration inside a text block), the result holds the comments and
// literals of the rest, each as it stood, and no other.
void check_edit(const char* text, size_t length) {
    ConstantInliner inliner(text, length, TraceSink::discard());
    inliner.collect_constants();
    const std::vector<DroppedRange> drops = find_drops(text, length, inliner.defs);
    const std::vector<AsidePiece> asides = find_asides(text);
    const std::vector<Removal> removals = careful_removals(text, length, drops, asides);
    size_t at = 0;
    for (const Removal& removal : removals) {
        check(removal.from >= at && removal.from < removal.to && removal.to <= length,
              "removals out of order, overlapping or outside the text");
        at = removal.to;
    }
    std::vector<TextSpan> spans;
    const size_t count = inliner.edit(spans);
    std::string edited;
    for (const TextSpan& span : spans) edited.append(span.data(), span.size());
    check(count == edited.size() + 1, "the edit's count is not its length plus one");
    std::map<std::string, int> kept;
    for (const AsidePiece& piece : asides) {
        bool inside = false;
        for (const Removal& removal : removals) {
            const bool overlaps = piece.from < removal.to && removal.from < piece.to;
            if (!overlaps) continue;
            if (piece.from < removal.from || piece.to > removal.to) return;  // over an edge
            inside = true;
        }
        if (!inside) ++kept[std::string(text + piece.from, piece.to - piece.from)];
    }
    check(asides_of(edited.c_str()) == kept, "the edit changed a comment or literal");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    const size_t length = std::strlen(text.data());

    reference::EngineRun run;
    const std::string problem = reference::check_engine(text.data(), run);
    check(problem.empty(), problem.c_str());
    for (const reference::Record& r : run.records) {
        check(r.name.size() <= MAX_TOKEN_LENGTH && r.value.size() <= MAX_TOKEN_LENGTH,
              "a record longer than a token");
    }
    // Every TK_END stands after every line feed of the text, and a dropped line's
    // line feed is still counted by the token after it.
    const std::vector<int64_t> numbers = trace_numbers(run.trace);
    int64_t feeds = 0;
    for (size_t i = 0; i < length; ++i) feeds += text[i] == '\n';
    check(!numbers.empty() && numbers.back() == feeds + 1, "the trace ends on another line");
    for (size_t i = 1; i < numbers.size(); ++i) {
        check(numbers[i - 1] <= numbers[i], "a trace line number goes back");
    }
    check_edit(text.data(), length);
    return 0;
}
