#include "inliner/trace_sink.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace tovrin {

bool write_fully(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, -1) < 0 && errno != EINTR) return false;
        } else {
            return false;
        }
    }
    return true;
}

TraceSink TraceSink::to_fd(int fd) {
    return TraceSink(fd, nullptr);
}

TraceSink TraceSink::to_string(std::string* lines) {
    return TraceSink(-1, lines);
}

void TraceSink::emit(int64_t lineno) {
    // "lineno =" + at most 20 characters of a signed 64-bit number + line feed.
    char line[32] = "lineno =";
    char digits[24];
    char* d = digits + sizeof digits;
    uint64_t magnitude =
        lineno < 0 ? 0 - static_cast<uint64_t>(lineno) : static_cast<uint64_t>(lineno);
    do {
        *--d = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (lineno < 0) *--d = '-';
    size_t length = 8;
    while (d != digits + sizeof digits) line[length++] = *d++;
    line[length++] = '\n';

    if (lines_ != nullptr) {
        lines_->append(line, length);
    } else if (!write_fully(fd_, line, length)) {
        fd_ = -1;
    }
}

}  // namespace tovrin
