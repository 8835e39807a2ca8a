#include "inliner/trace_sink.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tovrin {

bool write_fully(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<size_t>(n);
        } else if (n == 0 || !write_may_resume(fd)) {
            return false;
        }
    }
    return true;
}

bool write_may_resume(int fd) {
    if (errno == EINTR) return true;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
    pollfd p{fd, POLLOUT, 0};
    return ::poll(&p, 1, -1) >= 0 || errno == EINTR;
}

TraceSink TraceSink::to_fd(int fd) {
    return TraceSink(fd, nullptr);
}

TraceSink TraceSink::to_string(std::string* lines) {
    return TraceSink(-1, lines);
}

void TraceSink::append(int64_t lineno) {
    format(lineno);
    lines_->append(line_, length_);
}

void TraceSink::send(int64_t lineno) {
    format(lineno);
    if (!write_fully(fd_, line_, length_)) fd_ = -1;
}

// A line holds several tokens, so the text of the last line number is kept and
// made anew only when the number changes.
void TraceSink::format(int64_t lineno) {
    if (length_ != 0 && lineno == formatted_) return;
    char digits[24];
    char* d = digits + sizeof digits;
    uint64_t magnitude =
        lineno < 0 ? 0 - static_cast<uint64_t>(lineno) : static_cast<uint64_t>(lineno);
    do {
        *--d = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (lineno < 0) *--d = '-';
    std::memcpy(line_, "lineno =", 8);
    length_ = 8;
    while (d != digits + sizeof digits) line_[length_++] = *d++;
    line_[length_++] = '\n';
    formatted_ = lineno;
}

}  // namespace tovrin
