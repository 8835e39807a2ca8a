// Work on many files by several threads, with every result taken in path order, or,
// where the order makes no difference, as it comes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "driver/run_process.h"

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

// Starts `work` on up to `workers` threads. A thread the system will not make is done
// without: the run goes on with the workers it got, or, where the list is empty, on
// the calling thread alone.
template <class Work>
std::vector<std::thread> start_workers(unsigned workers, const Work& work) {
    std::vector<std::thread> threads;
    threads.reserve(workers);
    try {
        for (unsigned t = 0; t < workers; ++t) threads.emplace_back(work);
    } catch (const std::system_error&) {
    }
    return threads;
}

// Results handed from workers to one consumer in the order of their index, with the
// workers at most `window` results ahead. Each side is woken only when it waits for
// what the other just did, so handing a result over costs no wake-up while both are
// busy; workers waiting for room are woken once half the window is free, and a
// waiting consumer once half the window is ready, so neither side wakes the other
// for every result when one is faster. The results wait in a ring of the window's size,
// so that handing one over allocates nothing while the lock is held.
template <class Result>
class OrderedHandover {
public:
    OrderedHandover(size_t count, size_t window)
        : count_(count), window_(window < 1 ? 1 : window), ready_(window_) {}

    // The next index for a worker to produce, once the window has room; false when
    // every index is taken.
    bool claim(size_t& i) {
        std::unique_lock<std::mutex> held(lock_);
        return claim_held(held, i);
    }

    // Hands in the result of index `i` and claims the next index into `i`, under one
    // lock; false when every index is taken.
    bool hand_in_and_claim(size_t& i, Result&& result) {
        std::unique_lock<std::mutex> held(lock_);
        slot(i).emplace(std::move(result));
        ++waiting_;
        // A consumer faster than the workers is woken once half the window is ready
        // (or the last results come), not for every result.
        const bool worth_waking = 2 * waiting_ >= window_ || next_ >= count_;
        if (consumer_waits_ && slot(consumed_).has_value() && worth_waking) {
            result_ready_.notify_one();
        }
        return claim_held(held, i);
    }

    // The result of the next index in order, once it is there; `previous_done` says
    // the consumer is done with the one it took before, so the window moves on.
    Result take(bool previous_done) {
        std::unique_lock<std::mutex> held(lock_);
        if (previous_done) {
            ++consumed_;
            const size_t free = consumed_ + window_ - next_;
            if (workers_waiting_ != 0 && (2 * free >= window_ || next_ >= count_)) {
                room_made_.notify_all();
            }
        }
        std::optional<Result>& ready = slot(consumed_);
        const auto there = [&ready] { return ready.has_value(); };
        if (!there()) {
            consumer_waits_ = true;
            result_ready_.wait(held, there);
            consumer_waits_ = false;
        }
        Result result = std::move(*ready);
        ready.reset();
        --waiting_;
        return result;
    }

private:
    // Where result `i` waits: the window's indexes, consumed_ to consumed_ + window_ - 1,
    // each have a slot of their own.
    std::optional<Result>& slot(size_t i) { return ready_[i % window_]; }

    bool claim_held(std::unique_lock<std::mutex>& held, size_t& i) {
        const auto room = [this] { return next_ >= count_ || next_ < consumed_ + window_; };
        if (!room()) {
            ++workers_waiting_;
            room_made_.wait(held, room);
            --workers_waiting_;
        }
        if (next_ >= count_) return false;
        i = next_++;
        return true;
    }

    std::mutex lock_;
    std::condition_variable result_ready_;  // the consumer waits for result `consumed_`
    std::condition_variable room_made_;     // workers wait for the window to move
    const size_t count_;
    const size_t window_;
    std::vector<std::optional<Result>> ready_;
    size_t waiting_ = 0;   // results handed in and not yet taken
    size_t next_ = 0;      // the next index to produce
    size_t consumed_ = 0;  // how many the consumer is done with
    bool consumer_waits_ = false;
    size_t workers_waiting_ = 0;
};

// How far the workers of a tree run may go ahead of its consumer. Each side is woken
// once half the window has moved, so 16 results a worker wake a side about every 16
// files (a window of 4 a worker cost three times the futex calls on the JDK tree), and
// the results waiting stay a few dozen files' texts.
inline size_t handover_window(unsigned workers) {
    return 16 * static_cast<size_t>(workers);
}

// Calls `produce(i)` for every i below `count` on `workers` threads, and
// `consume(i, result)` on the calling thread in the order of i, so that what the
// consumer does (print, write files) is the same for any number of workers. Workers
// run at most `window` results ahead of the consumer, which bounds the memory held by
// results waiting for their turn; with fewer threads than asked for where the system
// makes no more. `produce` must not throw.
template <class Result, class Produce, class Consume>
void run_in_order(size_t count, unsigned workers, size_t window, Produce&& produce,
                  Consume&& consume) {
    if (workers <= 1 || count <= 1) return run_in_turn<Result>(count, produce, consume);
    OrderedHandover<Result> handover(count, window);
    auto work = [&] {
        hold_interrupts_in_this_thread();
        size_t i = 0;
        if (!handover.claim(i)) return;
        while (handover.hand_in_and_claim(i, produce(i))) {
        }
    };
    std::vector<std::thread> threads = start_workers(workers, work);
    if (threads.empty()) return run_in_turn<Result>(count, produce, consume);
    for (size_t i = 0; i < count; ++i) {
        Result result = handover.take(i != 0);
        consume(i, result);
    }
    for (std::thread& thread : threads) thread.join();
}

// Calls `produce(i)` and then `consume(i, result)` for every i below `count` on
// `workers` threads, each claiming the next index from a shared counter, with no
// hand-over between them; the calls of `consume` come one at a time, in no set order.
// For results taken into a set, which any order gives alike. The first exception
// either throws ends the run once the calls under way are done, and is thrown again
// here.
template <class Produce, class Consume>
void run_unordered(size_t count, unsigned workers, Produce&& produce, Consume&& consume) {
    using Result = decltype(produce(size_t{0}));
    if (workers <= 1 || count <= 1) return run_in_turn<Result>(count, produce, consume);
    std::atomic<size_t> next{0};
    std::mutex consuming;
    std::exception_ptr failure;
    auto work = [&] {
        hold_interrupts_in_this_thread();
        try {
            for (size_t i; (i = next.fetch_add(1)) < count;) {
                auto result = produce(i);
                const std::lock_guard<std::mutex> held(consuming);
                consume(i, result);
            }
        } catch (...) {
            const std::lock_guard<std::mutex> held(consuming);
            if (!failure) failure = std::current_exception();
            next = count;
        }
    };
    std::vector<std::thread> threads = start_workers(workers, work);
    if (threads.empty()) return run_in_turn<Result>(count, produce, consume);
    for (std::thread& thread : threads) thread.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace tovrin
