// Removal of named temporary files when the run is interrupted.
//
// While temporary files have names in the file system, SIGINT, SIGTERM, SIGHUP,
// SIGQUIT and SIGXFSZ remove them and then end the process with that signal, so the
// caller sees the usual status (130 for Ctrl-C). A signal that was ignored when the
// process started stays ignored.
#pragma once

#include <signal.h>

namespace tovrin {

// Installs the handlers. Call once, before any temporary file is named.
void install_interrupt_cleanup();

// The five signals: SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGXFSZ.
sigset_t interrupt_set();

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

// How many temporary files can be noted at once.
constexpr int TEMPORARY_SLOTS = 1024;

// A temporary file an interrupt must remove: `name` in the open folder `folder`.
// Returns the note's slot, or -1 when the name is too long to keep or every slot is
// taken (the caller then gives the file no name of its own). Call with interrupts held.
int note_temporary(int folder, const char* name);
// The file noted in `slot` needs no removal any more. Call with interrupts held.
void forget_temporary(int slot);

}  // namespace tovrin
