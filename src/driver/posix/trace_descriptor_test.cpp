/*
 * Sends line numbers through a TraceSink into a pipe and empties the pipe after each call, so a
 * line still held in a buffer would show up as a mismatch.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "inliner/trace_sink.h"
#include "posix_io.h"

namespace tovrin {
namespace {

// Whatever the pipe holds right now, without waiting for more.
std::string drain(int fd) {
    std::string got;
    char buffer[256];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<size_t>(n));
    return got;
}

TEST(TraceToDescriptor, EachLineIsOutBeforeTheCallReturns) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // With the write end still open, a blocking read of an empty pipe would hang drain(); now it
    // fails and ends the loop.
    ASSERT_EQ(fcntl(ends[0], F_SETFL, O_NONBLOCK), 0);
    TraceSink sink = TraceSink::to_writer(
        [](void* fd, const char* data, size_t size) {
            return write_fully(*static_cast<const int*>(fd), data, size);
        },
        &ends[1]);
    // A repeated number is written again, and 4294967296 (2^32) would be cut short by 32 bits.
    const struct {
        int64_t lineno;
        const char* line;
    } lines[] = {{1, "lineno =1\n"},   {1, "lineno =1\n"}, {12, "lineno =12\n"},
                 {-3, "lineno =-3\n"}, {0, "lineno =0\n"}, {4294967296, "lineno =4294967296\n"}};
    for (const auto& l : lines) {
        sink.line(l.lineno);
        EXPECT_EQ(drain(ends[0]), l.line) << "after line " << l.lineno;
    }
    close(ends[0]);
    close(ends[1]);
}

}  // namespace
}  // namespace tovrin
