#include "windows_interrupts.h"

#include <windows.h>

#include "driver/interrupt_line.h"

namespace tovrin {

namespace {

// The new output file an interrupt must remove, guarded by a lock.
CRITICAL_SECTION temporary_lock;
const std::wstring* temporary_noted = nullptr;

BOOL WINAPI on_console_event(DWORD) {
    EnterCriticalSection(&temporary_lock);
    if (temporary_noted != nullptr) DeleteFileW(temporary_noted->c_str());
    static char line[1400];
    const size_t length = interrupt_line(line, sizeof line);
    DWORD written = 0;
    if (length != 0) {
        (void)WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(length), &written,
                        nullptr);
    }
    ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

}  // namespace

void install_interrupt_cleanup() {
    InitializeCriticalSection(&temporary_lock);
    // Without a console there are no console events to handle.
    (void)SetConsoleCtrlHandler(on_console_event, TRUE);
}

TemporaryHeld::TemporaryHeld() {
    EnterCriticalSection(&temporary_lock);
}

TemporaryHeld::~TemporaryHeld() {
    LeaveCriticalSection(&temporary_lock);
}

void note_temporary(const std::wstring* name) {
    temporary_noted = name;
}

}  // namespace tovrin
