// Removal of the new output file when the run is interrupted (Ctrl-C, Ctrl-Break, the
// console closed, logoff or shutdown): one file at a time is noted, and the console's
// handler, which runs on a thread of its own, removes it and ends the process.
#pragma once

#include <string>

namespace tovrin {

// Installs the handler. Call once, before any new file is made.
void install_interrupt_cleanup();

// Keeps the handler waiting while a new file comes into being, is noted or goes.
class TemporaryHeld {
public:
    TemporaryHeld();
    ~TemporaryHeld();
    TemporaryHeld(const TemporaryHeld&) = delete;
    TemporaryHeld& operator=(const TemporaryHeld&) = delete;
};

// The file an interrupt must remove, or nullptr for none. Call with TemporaryHeld.
void note_temporary(const std::wstring* name);

}  // namespace tovrin
