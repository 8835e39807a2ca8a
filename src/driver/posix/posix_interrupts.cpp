#include "posix_interrupts.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "driver/interrupt_line.h"

namespace tovrin {

namespace {

constexpr int INTERRUPTS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ};

// Read by the handler, so kept in plain storage: no allocation, no destructor.
// Temporary names are short and of fixed length.
struct TemporaryNote {
    char name[32];
    volatile sig_atomic_t folder;
    volatile sig_atomic_t noted;
};
TemporaryNote notes[TEMPORARY_SLOTS];

void remove_temporary_and_end(int signal_number) {
    for (const TemporaryNote& note : notes) {
        if (note.noted) (void)::unlinkat(note.folder, note.name, 0);
    }
    // What was done, once nothing half-made is left.
    char line[1400];
    const size_t length = interrupt_line(line, sizeof line);
    if (length != 0) (void)!::write(2, line, length);
    // The signal stays blocked until the handler returns; then the default action
    // ends the process with it.
    (void)::signal(signal_number, SIG_DFL);
    (void)::raise(signal_number);
}

}  // namespace

sigset_t interrupt_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : INTERRUPTS) sigaddset(&set, s);
    return set;
}

void install_interrupt_cleanup() {
    for (int s : INTERRUPTS) {
        struct sigaction old {};
        if (::sigaction(s, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = remove_temporary_and_end;
        // One interrupt at a time: a second one waits until the first has removed
        // the file and ended the process.
        action.sa_mask = interrupt_set();
        (void)::sigaction(s, &action, nullptr);
    }
}

InterruptsHeld::InterruptsHeld() {
    sigset_t set = interrupt_set();
    (void)::sigprocmask(SIG_BLOCK, &set, &found_);
}

InterruptsHeld::~InterruptsHeld() {
    (void)::sigprocmask(SIG_SETMASK, &found_, nullptr);
}

int note_temporary(int folder, const char* name) {
    const size_t length = std::strlen(name);
    if (length >= sizeof notes[0].name) return -1;
    for (int slot = 0; slot < TEMPORARY_SLOTS; ++slot) {
        TemporaryNote& note = notes[slot];
        if (note.noted) continue;
        std::memcpy(note.name, name, length + 1);
        note.folder = folder;
        note.noted = 1;
        return slot;
    }
    return -1;
}

void forget_temporary(int slot) {
    if (slot >= 0 && slot < TEMPORARY_SLOTS) notes[slot].noted = 0;
}

}  // namespace tovrin
