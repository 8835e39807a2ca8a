// What tovrin-tree needs of Windows beyond what tovrin does.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "driver/failure.h"
#include "driver/file_identity.h"
#include "driver/run_process.h"
#include "windows_calls.h"

namespace tovrin {

void use_binary_streams() {
    (void)_setmode(_fileno(stdout), _O_BINARY);
    (void)_setmode(_fileno(stderr), _O_BINARY);
}

std::string Failure::own_reason() const {
    if (words_ != nullptr) return words_;
    const DWORD error = static_cast<DWORD>(code_);
    if (error == 0) return "Input/output error";
    char buffer[512];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, buffer, sizeof buffer, nullptr);
    // The system's text ends in a full stop and a line end, which the report adds itself.
    while (length > 0 && (buffer[length - 1] == '\n' || buffer[length - 1] == '\r' ||
                          buffer[length - 1] == '.')) {
        --length;
    }
    return length == 0 ? "Error " + std::to_string(error) : std::string(buffer, length);
}

bool write_to_standard_error(const char* data, size_t size) {
    return write_handle(GetStdHandle(STD_ERROR_HANDLE), data, size);
}

bool stderr_is_terminal() {
    return _isatty(_fileno(stderr)) != 0;
}

// The console's handler runs on a thread of its own; worker threads need nothing.
void hold_interrupts_in_this_thread() {}

bool path_identity(const std::string& path, FileIdentity& identity) {
    const HANDLE handle = CreateFileW(wide(path.c_str()).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    if (!known) return false;
    identity = identity_of(info);
    return true;
}

}  // namespace tovrin
