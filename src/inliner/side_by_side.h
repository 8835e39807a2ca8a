// Two pieces of work done at once where the machine has a second processor.
#pragma once

#include <exception>
#include <system_error>
#include <thread>

namespace tovrin {

// Runs `beside` on a second thread while this one runs `here`, and returns when both
// are done. With one processor, or no thread to be had, runs `here` and then
// `beside`. An exception out of `beside` is thrown again here once both are done.
template <class Here, class Beside>
void run_side_by_side(Here here, Beside beside) {
    std::exception_ptr beside_failure;
    auto guarded = [&] {
        try {
            beside();
        } catch (...) {
            beside_failure = std::current_exception();
        }
    };
    {
        // Joined however `here` ends, so that `beside` never outlives what it uses.
        struct Joiner {
            std::thread thread;
            ~Joiner() {
                if (thread.joinable()) thread.join();
            }
        } helper;
        if (std::thread::hardware_concurrency() > 1) {
            try {
                helper.thread = std::thread(guarded);
            } catch (const std::system_error&) {
                // Done below, in turn.
            }
        }
        here();
        if (!helper.thread.joinable()) guarded();
    }
    if (beside_failure) std::rethrow_exception(beside_failure);
}

}  // namespace tovrin
