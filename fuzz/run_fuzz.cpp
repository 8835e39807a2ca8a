// Fuzz target for the whole rewrite: the engine, traced, untraced and as spans, against
// the token-by-token reference (records, text, count, trace) and, without any collected
// declaration, against the text itself; and the trace ends on the line the text's line
// feeds lead to, its numbers never going back.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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
    return 0;
}
