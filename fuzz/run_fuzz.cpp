// Fuzz target for the whole rewrite: the one engine against the token-by-token
// reference (records, text, trace), the returned count and, for a text without any
// collected declaration, a byte-identical copy.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "inliner/constant_inliner.h"

using namespace tovrin;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    const size_t length = std::strlen(text.data());

    std::string trace;
    std::string output;
    ConstantInliner inliner(text.data(), TraceSink::to_string(&trace));
    const size_t count = inliner.run(output);
    check(count == output.size() + 1);
    check(output.c_str()[output.size()] == '\0');

    const size_t lines = static_cast<size_t>(std::count(trace.begin(), trace.end(), '\n'));
    check(lines >= 1);
    if (inliner.defs.empty()) {
        check(output.size() == length && std::memcmp(output.data(), text.data(), length) == 0);
    }
    // The untraced rewrite, as a string and as spans, comes to the same.
    std::string quiet;
    ConstantInliner untraced(text.data(), TraceSink::discard());
    check(untraced.run(quiet) == count && quiet == output);
    std::vector<TextSpan> spans;
    ConstantInliner pieces(text.data(), TraceSink::discard());
    check(pieces.run(spans) == count);
    std::string joined;
    for (const TextSpan& span : spans) joined.append(span.data, span.size);
    check(joined == output);

    // The token-by-token collector and rewrite, the reference, come to the same
    // records, text and trace.
    std::string reference;
    std::string reference_trace;
    ConstantInliner stepwise(text.data(), TraceSink::to_string(&reference_trace));
    stepwise.collect_constants_stepwise();
    check(stepwise.defs.size() == inliner.defs.size());
    for (size_t i = 0; i < stepwise.defs.size(); ++i) {
        const ConstantDef& a = stepwise.defs[i];
        const ConstantDef& b = inliner.defs[i];
        check(a.name == b.name && a.value == b.value && a.line == b.line);
    }
    check(stepwise.rewrite_stepwise(reference) == count && reference == output);
    check(reference_trace == trace);

    for (const ConstantDef& def : inliner.defs) {
        check(def.name.size() <= MAX_TOKEN_LENGTH && def.value.size() <= MAX_TOKEN_LENGTH);
    }
    return 0;
}
