// Where the rewrite pass sends its trace lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tovrin {

// Writes the whole buffer to `fd`, resuming after short writes, interrupted calls and
// a full non-blocking descriptor. Returns false when the descriptor fails.
bool write_fully(int fd, const char* data, size_t size);

// After a write to `fd` that failed with errno set: whether to write again, because
// the call was interrupted or the non-blocking descriptor was full and now has room.
bool write_may_resume(int fd);

// Receives one trace line ("lineno =" number, line feed) per scanned token.
//
// A descriptor sink writes each line with one write of its own (resumed after a short
// one) before it returns, so every line is out before the next token is scanned.
// After the descriptor fails once, later lines are dropped and the caller goes on
// undisturbed. A string sink collects the lines for tests; a discarding sink formats
// nothing.
class TraceSink {
public:
    TraceSink() : fd_(1) {}  // standard output
    static TraceSink to_fd(int fd);
    static TraceSink to_string(std::string* lines);
    static TraceSink discard() { return TraceSink(-1, nullptr); }

    bool discards() const { return fd_ < 0 && lines_ == nullptr; }

    void line(int64_t lineno) {
        if (lines_ != nullptr) {
            append(lineno);
        } else if (fd_ >= 0) {
            send(lineno);
        }
    }

private:
    TraceSink(int fd, std::string* lines) : fd_(fd), lines_(lines) {}
    void append(int64_t lineno);
    void send(int64_t lineno);
    void format(int64_t lineno);

    int fd_;
    std::string* lines_;
    // The last line formatted: "lineno =" + up to 20 characters + line feed.
    char line_[32];
    size_t length_ = 0;
    int64_t formatted_ = 0;
};

}  // namespace tovrin
