// Fuzz target for the scanner. The first byte picks the mode; the rest is the text,
// copied into a block of exactly its length plus the terminating zero so that the
// address sanitizer sees any read past it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "scanner/scanner.h"

using namespace tovrin;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const ScanMode mode = static_cast<ScanMode>(data[0] % 3);
    std::vector<char> text(data + 1, data + size);
    text.push_back('\0');
    const size_t length = std::strlen(text.data());

    Scanner scanner(text.data());
    scanner.set_mode(mode);
    std::vector<char> joined;
    char buffer[TOKEN_TEXT_SIZE];
    for (;;) {
        int kind = scanner.next_token(buffer);
        const size_t token_length = std::strlen(buffer);
        check(token_length <= MAX_TOKEN_LENGTH);
        check(scanner.cursor >= scanner.start && scanner.cursor <= text.data() + length);
        int64_t feeds = 0;
        for (const char* p = scanner.start; p != scanner.cursor; ++p) feeds += *p == '\n';
        check(scanner.lineno == feeds + 1);
        if (kind == TK_END) break;
        check(token_length > 0);
        if (mode != MODE_RAW) check(kind != TK_SPACE);
        joined.insert(joined.end(), buffer, buffer + token_length);
    }
    if (mode == MODE_RAW) {
        // An empty text joins to no bytes at all, and memcmp takes no null pointer.
        check(joined.size() == length &&
              (length == 0 || std::memcmp(joined.data(), text.data(), length) == 0));
    }
    const int64_t lineno = scanner.lineno;
    for (int i = 0; i < 2; ++i) {
        check(scanner.next_token(buffer) == TK_END && buffer[0] == '\0');
        check(scanner.lineno == lineno && scanner.cursor == text.data() + length);
    }
    return 0;
}
