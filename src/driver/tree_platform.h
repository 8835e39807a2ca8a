// What tovrin-tree needs of the system beyond tovrin's own platform layer. One
// interface; tree_posix.cpp implements it on POSIX systems, tree_windows.cpp on Windows.
#pragma once

#include <string>

#include "driver/file_io.h"

namespace tovrin {

// Makes the C streams stdout and stderr write their bytes as they are, with no line
// end translated, so that what the program prints is the same on every system.
void use_binary_streams();

// The system's reason for the last failed call of this thread ("Permission denied").
std::string failure_reason();

// Records that the reason of the next failure is not known yet, so that a failure the
// system gave no reason for is not blamed on an older one.
void clear_failure_reason();

// Whether standard error is a terminal, where a progress line can be redrawn.
bool stderr_is_terminal();

// Keeps interrupts away from the calling thread: they then reach the thread that
// writes the output files, whose handler removes a half-made file before the process
// ends. Called by every worker thread before it starts.
void hold_interrupts_in_this_thread();

// What file the path leads to, links followed; false when there is none.
bool path_identity(const std::string& path, FileIdentity& identity);

}  // namespace tovrin
