#include "driver/interrupts.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstring>

namespace tovrin {

namespace {

constexpr int INTERRUPTS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ};

// Read by the handler, so kept in plain storage: no allocation, no destructor.
char temporary_name[NAME_MAX + 1];
volatile sig_atomic_t temporary_folder = -1;
volatile sig_atomic_t temporary_noted = 0;

void remove_temporary_and_end(int signal_number) {
    if (temporary_noted) (void)::unlinkat(temporary_folder, temporary_name, 0);
    // The signal stays blocked until the handler returns; then the default action
    // ends the process with it.
    (void)::signal(signal_number, SIG_DFL);
    (void)::raise(signal_number);
}

sigset_t interrupt_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : INTERRUPTS) sigaddset(&set, s);
    return set;
}

}  // namespace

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

bool note_temporary(int folder, const char* name) {
    const size_t length = std::strlen(name);
    if (length >= sizeof temporary_name) return false;
    std::memcpy(temporary_name, name, length + 1);
    temporary_folder = folder;
    temporary_noted = 1;
    return true;
}

void forget_temporary() {
    temporary_noted = 0;
}

}  // namespace tovrin
