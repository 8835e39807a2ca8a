// The line an interrupt writes before it ends the process, kept in plain storage that a
// signal handler (or Windows' console handler thread) can read without a lock.
#pragma once

#include <cstddef>

namespace tovrin {

// Fills `buffer` with the line as it stands now: a progress line erased, then the
// words set with the count between them. Returns its length, 0 when no line was set.
// Allocates nothing and takes no lock.
size_t interrupt_line(char* buffer, size_t size);

// One more output stands where it goes: the count the line tells. Called as each is
// put in place (with the interrupts held, so that the count never lags).
void count_output_placed();

}  // namespace tovrin
