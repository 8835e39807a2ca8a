// Fuzz target for the whole rewrite: the returned count, the trace and, for a text
// without any collected declaration, a byte-identical copy.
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

// Counts the tokens the rewrite scans: every token, dropped ones and each final
// TK_END included, walking the drops of the collected table.
size_t tokens_scanned(const char* text, const ConstantInliner& inliner) {
    Scanner scanner(text);
    scanner.set_mode(MODE_RAW);
    size_t tokens = 0;
    size_t next = 0;
    for (;;) {
        TokenKind kind = scanner.scan();
        ++tokens;
        if (next < inliner.defs.size() && inliner.defs[next]->line == scanner.lineno) {
            scanner.skip_line();
            ++next;
        } else if (kind == TK_END) {
            return tokens;
        }
    }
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
    check(lines == tokens_scanned(text.data(), inliner));
    if (inliner.defs.empty()) {
        check(output.size() == length && std::memcmp(output.data(), text.data(), length) == 0);
    }
    // The untraced rewrite, as a string and as spans, and the token-by-token
    // collector come to the same.
    std::string quiet;
    ConstantInliner untraced(text.data(), TraceSink::discard());
    check(untraced.run(quiet) == count && quiet == output);
    std::vector<TextSpan> spans;
    ConstantInliner pieces(text.data(), TraceSink::discard());
    check(pieces.run(spans) == count);
    std::string joined;
    for (const TextSpan& span : spans) joined.append(span.data, span.size);
    check(joined == output);
    ConstantInliner stepwise(text.data(), TraceSink::discard());
    stepwise.collect_constants_stepwise();
    check(stepwise.defs.size() == inliner.defs.size());
    for (size_t i = 0; i < stepwise.defs.size(); ++i) {
        const ConstantDef& a = *stepwise.defs[i];
        const ConstantDef& b = *inliner.defs[i];
        check(std::strcmp(a.name, b.name) == 0 && std::strcmp(a.value, b.value) == 0 &&
              a.line == b.line);
    }

    for (const auto& def : inliner.defs) {
        check(std::strlen(def->name) <= MAX_TOKEN_LENGTH &&
              std::strlen(def->value) <= MAX_TOKEN_LENGTH);
    }
    return 0;
}
