// The process itself: how it is readied, its command line, its standard streams and
// its interrupts.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "driver/failure.h"

namespace tovrin {

// Readies the process for a run: standard streams that cannot be taken by a file
// opened later, standard output in binary mode, a reader of the trace that quits
// early costing nothing but the trace, and interrupts that remove a new output file.
// False when that cannot be done; the run then stops at once.
bool prepare_process();

// The command line as UTF-8 strings, the program's name first.
std::vector<std::string> command_line(int argc, char** argv);

// True when standard output is the null device, where nobody can read the trace.
bool stdout_is_null_device();

// Writes `size` bytes to standard output with one write, resumed after a short one,
// before it returns: the writer of the trace, one line a call (`destination` is not
// used). False once standard output has failed, a reader that quit among the reasons.
bool write_to_standard_output(void* destination, const char* data, size_t size);

// Why the first write to standard output that failed for a reason other than a reader
// that quit early (a closed pipe) failed; no failure when none did.
Failure standard_output_failure();

// Writes `size` bytes to standard error before it returns, resumed after a short
// write; false when standard error failed (a reader that quit among the reasons).
bool write_to_standard_error(const char* data, size_t size);

// Writes a message to standard output; a failing standard output loses it.
void say(const char* message, const char* path = nullptr);

// Makes the C streams stdout and stderr write their bytes as they are, with no line
// end translated, so that what the program prints is the same on every system.
void use_binary_streams();

// Whether standard error is a terminal, where a progress line can be redrawn.
bool stderr_is_terminal();

// The line an interrupt (Ctrl-C, SIGTERM) that ends the run writes on standard error
// first, so that the user learns what was done: `before`, then where `with_count` how
// many outputs were put in place so far, then `after`, with a line end; before it, the
// progress line of the width last set (0: none drawn) is erased. None until the words
// are set.
void set_interrupt_words(const std::string& before, bool with_count, const std::string& after);
void set_interrupt_erase(size_t width);

// Keeps interrupts away from the calling thread: they then reach the thread that
// writes the output files, whose handler removes a half-made file before the process
// ends. Called by every worker thread before it starts.
void hold_interrupts_in_this_thread();

}  // namespace tovrin
