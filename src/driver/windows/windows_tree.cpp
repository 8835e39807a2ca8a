#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "driver/platform.h"

namespace tovrin {

namespace {

std::wstring wide(const std::string& utf8) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring text(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &text[0], length);
    text.resize(static_cast<size_t>(length) - 1);
    return text;
}

}  // namespace

void use_binary_streams() {
    (void)_setmode(_fileno(stdout), _O_BINARY);
    (void)_setmode(_fileno(stderr), _O_BINARY);
}

std::string failure_reason() {
    const DWORD error = GetLastError();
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

void clear_failure_reason() {
    SetLastError(0);
}

bool stderr_is_terminal() {
    return _isatty(_fileno(stderr)) != 0;
}

// The console's handler runs on a thread of its own; worker threads need nothing.
void hold_interrupts_in_this_thread() {}

bool path_identity(const std::string& path, FileIdentity& identity) {
    const HANDLE handle =
        CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    if (!known) return false;
    identity = FileIdentity{info.dwVolumeSerialNumber,
                            uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow,
                            (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0};
    return true;
}

}  // namespace tovrin
