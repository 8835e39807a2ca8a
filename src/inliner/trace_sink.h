// Where the rewrite pass sends its trace lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tovrin {

// Writes `size` bytes whole, or returns false when the destination has failed.
using TraceWriter = bool (*)(void* destination, const char* data, size_t size);

// Receives one trace line ("lineno =" number, line feed) per scanned token.
//
// A writing sink hands each line to its writer in one call before it returns, so
// every line is out before the next token is scanned; after the writer fails once,
// later lines are dropped and the caller goes on undisturbed. The writer is the
// caller's: a sink never writes anywhere on its own. A string sink collects the lines
// for tests; a discarding sink formats nothing.
class TraceSink {
public:
    static TraceSink to_writer(TraceWriter writer, void* destination) {
        return TraceSink(writer, destination, nullptr);
    }
    static TraceSink to_string(std::string* lines) { return TraceSink(nullptr, nullptr, lines); }
    static TraceSink discard() { return TraceSink(nullptr, nullptr, nullptr); }

    bool discards() const { return writer_ == nullptr && lines_ == nullptr; }

    void line(int64_t lineno) {
        if (lines_ != nullptr) {
            append(lineno);
        } else if (writer_ != nullptr) {
            send(lineno);
        }
    }

private:
    TraceSink(TraceWriter writer, void* destination, std::string* lines)
        : writer_(writer), destination_(destination), lines_(lines) {}
    void append(int64_t lineno);
    void send(int64_t lineno);
    void format(int64_t lineno);

    TraceWriter writer_;
    void* destination_;
    std::string* lines_;
    // The last line formatted: "lineno =" + up to 20 characters + line feed.
    char line_[32];
    size_t length_ = 0;
    int64_t formatted_ = 0;
};

}  // namespace tovrin
