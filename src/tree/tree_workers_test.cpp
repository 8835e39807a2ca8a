/*
 * Drives both ways of sharing work among threads through tables of counts, worker numbers and
 * pauses, and checks what reaches the consumer. Producers return ten times their index, so a
 * result paired with the wrong index shows. The ordered check records the sequence of indices, the
 * unordered one counts takes per index, and the last throws from a producer.
 */
#include "tree/tree_workers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tovrin {
namespace {

void pause_if(bool slow) {
    if (slow) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

// Every result reaches the consumer once, in index order, whichever side is slower
// and however small the window: a side woken too seldom would hang here.
TEST(RunInOrder, TakesEveryResultInOrderWhicheverSideIsSlower) {
    struct Case {
        size_t count;
        size_t window;
        unsigned workers;
        bool slow_workers;
        bool slow_consumer;
    };
    // A count of 0 or 1, or a single worker, runs in turn on the calling thread; the other rows
    // start threads. Odd windows test the rounding of half a window: with 5, a waiting consumer is
    // woken at 3 ready results, since 2 * 3 >= 5 but 2 * 2 is not.
    const Case cases[] = {
        {0, 4, 2, false, false}, {1, 4, 2, false, false}, {1, 1, 3, true, false},
        {40, 1, 2, true, false}, {40, 1, 2, false, true}, {40, 2, 2, true, false},
        {40, 3, 3, false, true}, {40, 8, 2, true, false}, {40, 8, 2, false, true},
        {40, 5, 4, true, true},  {40, 8, 1, true, false},
    };
    for (const Case& c : cases) {
        std::vector<size_t> taken;
        run_in_order<size_t>(
            c.count, c.workers, c.window,
            [&](size_t i) {
                // Indices 0, 3, 6 and so on skip the pause, so a later result can be ready before
                // an earlier one.
                pause_if(c.slow_workers && i % 3 != 0);
                return i * 10;
            },
            [&](size_t i, size_t& result) {
                EXPECT_EQ(result, i * 10);
                // Needs no lock, because the ordered run consumes on the calling thread.
                taken.push_back(i);
                pause_if(c.slow_consumer && i % 2 == 0);
            });
        std::vector<size_t> expected;
        for (size_t i = 0; i < c.count; ++i) expected.push_back(i);
        EXPECT_EQ(taken, expected)
            << c.count << " files, " << c.workers << " workers, window " << c.window;
    }
}

// Every index is produced and taken once, and no two takes overlap, for any number of
// workers and whichever side is slower.
TEST(RunUnordered, TakesEveryResultOnceOneAtATime) {
    struct Case {
        size_t count;
        unsigned workers;
        bool slow_workers;
        bool slow_consumer;
    };
    const Case cases[] = {
        {0, 2, false, false}, {1, 2, false, false}, {1, 3, true, false}, {40, 1, true, false},
        {40, 2, true, false}, {40, 2, false, true}, {40, 4, true, true}, {200, 3, false, false},
    };
    for (const Case& c : cases) {
        std::vector<int> taken(c.count, 0);
        // A plain bool is enough while takes exclude each other; an overlapping take could find it
        // still true.
        bool taking = false;
        run_unordered(
            c.count, c.workers,
            [&](size_t i) {
                pause_if(c.slow_workers && i % 3 != 0);
                return i * 10;
            },
            [&](size_t i, size_t& result) {
                EXPECT_FALSE(taking) << "two takes at once";
                taking = true;
                EXPECT_EQ(result, i * 10);
                ++taken[i];
                pause_if(c.slow_consumer && i % 2 == 0);
                taking = false;
            });
        EXPECT_EQ(taken, std::vector<int>(c.count, 1))
            << c.count << " files, " << c.workers << " workers";
    }
}

// An exception a worker meets ends the run and reaches the caller.
TEST(RunUnordered, HandsOnTheFirstException) {
    for (const unsigned workers : {1U, 2U, 4U}) {
        size_t taken = 0;
        EXPECT_THROW(run_unordered(
                         100, workers,
                         [](size_t i) {
                             if (i == 7) throw std::runtime_error("produce");
                             return i;
                         },
                         [&](size_t, size_t&) { ++taken; }),
                     std::runtime_error)
            << workers << " workers";
        // Holds however many calls were under way: index 7 never yields a result, so at most 99
        // can be taken. One worker takes exactly 7, indices 0 to 6.
        EXPECT_LT(taken, size_t{100});
    }
}

}  // namespace
}  // namespace tovrin
