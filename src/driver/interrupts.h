// Removal of a named temporary file when the run is interrupted.
//
// While a temporary file has a name in the file system, SIGINT, SIGTERM, SIGHUP,
// SIGQUIT and SIGXFSZ remove it and then end the process with that signal, so the
// caller sees the usual status (130 for Ctrl-C). A signal that was ignored when the
// process started stays ignored.
#pragma once

#include <signal.h>

namespace tovrin {

// Installs the handlers. Call once, before any temporary file is named.
void install_interrupt_cleanup();

// Holds the five signals back while a temporary name comes into being or goes, so
// that no signal finds the file named but not yet noted, or noted but already gone.
// Afterwards the signal mask is the one found, so a signal blocked by whoever started
// the process stays blocked.
class InterruptsHeld {
public:
    InterruptsHeld();
    ~InterruptsHeld();
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

private:
    sigset_t found_;
};

// The temporary file an interrupt must remove: `name` in the open folder `folder`;
// false when the name is too long to keep (the caller then gives the file no name of
// its own). Call with interrupts held.
bool note_temporary(int folder, const char* name);
// No temporary file to remove any more. Call with interrupts held.
void forget_temporary();

}  // namespace tovrin
