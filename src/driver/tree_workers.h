// Work on many files by several threads, with every result taken in path order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "driver/platform.h"

namespace tovrin {

// Calls `produce(i)` and `consume(i, result)` for every i below `count` in turn, on
// the calling thread.
template <class Result, class Produce, class Consume>
void run_in_turn(size_t count, Produce&& produce, Consume&& consume) {
    for (size_t i = 0; i < count; ++i) {
        Result result = produce(i);
        consume(i, result);
    }
}

// Calls `produce(i)` for every i below `count` on `workers` threads, and
// `consume(i, result)` on the calling thread in the order of i, so that what the
// consumer does (print, write files) is the same for any number of workers. Workers
// run at most `window` results ahead of the consumer, which bounds the memory held by
// results waiting for their turn. `produce` must not throw.
template <class Result, class Produce, class Consume>
void run_in_order(size_t count, unsigned workers, size_t window, Produce&& produce,
                  Consume&& consume) {
    if (workers <= 1 || count <= 1) return run_in_turn<Result>(count, produce, consume);
    std::mutex lock;
    // Each side is woken only when it waits for what the other just did, so handing a
    // result over costs no wake-up while both are busy.
    std::condition_variable result_ready;  // the consumer waits for result `consumed`
    std::condition_variable room_made;     // workers wait for the window to move
    std::map<size_t, Result> ready;
    size_t next = 0;      // the next index to produce
    size_t consumed = 0;  // how many the consumer has taken
    bool consumer_waits = false;
    size_t workers_waiting = 0;
    auto work = [&] {
        hold_interrupts_in_this_thread();
        std::unique_lock<std::mutex> held(lock);
        for (;;) {
            while (next < count && next >= consumed + window) {
                ++workers_waiting;
                room_made.wait(held);
                --workers_waiting;
            }
            if (next >= count) return;
            const size_t i = next++;
            held.unlock();
            Result result = produce(i);
            held.lock();
            ready.emplace(i, std::move(result));
            if (consumer_waits && i == consumed) result_ready.notify_one();
        }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < workers; ++t) threads.emplace_back(work);
    for (size_t i = 0; i < count; ++i) {
        std::unique_lock<std::mutex> held(lock);
        while (ready.count(i) == 0) {
            consumer_waits = true;
            result_ready.wait(held);
            consumer_waits = false;
        }
        Result result = std::move(ready.at(i));
        ready.erase(i);
        held.unlock();
        consume(i, result);
        held.lock();
        consumed = i + 1;
        if (workers_waiting != 0) room_made.notify_one();
    }
    for (std::thread& thread : threads) thread.join();
}

}  // namespace tovrin
