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
    std::condition_variable changed;
    std::map<size_t, Result> ready;
    size_t next = 0;      // the next index to produce
    size_t consumed = 0;  // how many the consumer has taken
    auto work = [&] {
        hold_interrupts_in_this_thread();
        std::unique_lock<std::mutex> held(lock);
        for (;;) {
            changed.wait(held, [&] { return next >= count || next < consumed + window; });
            if (next >= count) return;
            const size_t i = next++;
            held.unlock();
            Result result = produce(i);
            held.lock();
            ready.emplace(i, std::move(result));
            changed.notify_all();
        }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < workers; ++t) threads.emplace_back(work);
    for (size_t i = 0; i < count; ++i) {
        std::unique_lock<std::mutex> held(lock);
        changed.wait(held, [&] { return ready.count(i) != 0; });
        Result result = std::move(ready.at(i));
        ready.erase(i);
        held.unlock();
        consume(i, result);
        held.lock();
        consumed = i + 1;
        changed.notify_all();
    }
    for (std::thread& thread : threads) thread.join();
}

}  // namespace tovrin
