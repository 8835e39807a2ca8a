#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "driver/failure.h"
#include "driver/source_text.h"

namespace tovrin {
namespace {

// A descriptor opened non-blocking, as files met in a walk are, whose read would wait:
// it is read as a blocking one, not failed.
TEST(ReadSome, WaitsOnADescriptorOpenedNonBlocking) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(fcntl(ends[0], F_SETFL, O_NONBLOCK), 0);
    std::thread writer([&ends] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(write(ends[1], "int", 3), 3);
        close(ends[1]);
    });
    char buffer[8];
    Failure failure;
    const int64_t got = read_some(&ends[0], buffer, sizeof buffer, failure);
    writer.join();
    EXPECT_FALSE(failure.failed());
    ASSERT_EQ(got, 3);
    EXPECT_EQ(std::string(buffer, 3), "int");
    EXPECT_EQ(fcntl(ends[0], F_GETFL) & O_NONBLOCK, 0);
    close(ends[0]);
}

// Any other failed read is told with the system's code, not retried.
TEST(ReadSome, TellsAFailedRead) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    Failure failure;
    char buffer[8];
    EXPECT_LT(read_some(&ends[1], buffer, sizeof buffer, failure), 0);
    EXPECT_STREQ(failure.doing(), "read");
    EXPECT_EQ(failure.code(), EBADF);
    close(ends[0]);
    close(ends[1]);
}

}  // namespace
}  // namespace tovrin
