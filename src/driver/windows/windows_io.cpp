// The driver's platform layer on Windows: the same behaviour as the POSIX layer, byte
// for byte. Files and standard output are written with WriteFile, so no line end is
// ever translated and byte 0x1A is an ordinary byte; paths come and go as UTF-8 and
// are opened through their UTF-16 form, so any character works. Paths are made full
// (GetFullPathNameW) and used in their \\?\ form, so neither a drive-relative path
// (Z:Out.java) nor one past 260 characters is misread; a name the system maps to a
// device (NUL, COM1, and on some versions aux.java) stays that device.
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/run_process.h"
#include "driver/source_text.h"
#include "windows_calls.h"
#include "windows_interrupts.h"
#include "windows_open_folder.h"

namespace tovrin {

bool prepare_process() {
    install_interrupt_cleanup();
    return true;
}

std::vector<std::string> command_line(int, char**) {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> utf8;
    for (int i = 0; i < count; ++i) utf8.push_back(narrow(arguments[i]));
    LocalFree(arguments);
    return utf8;
}

bool stdout_is_null_device() {
    // A character device that is no console: the null device (or a serial port,
    // where nobody reads a trace either).
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode;
    return out != nullptr && out != INVALID_HANDLE_VALUE && GetFileType(out) == FILE_TYPE_CHAR &&
           !GetConsoleMode(out, &mode);
}

namespace {

Failure stdout_failure;

}  // namespace

// A reader that quit (a closed pipe) only costs the trace; any other failure is noted.
bool write_to_standard_output(void*, const char* data, size_t size) {
    if (write_handle(GetStdHandle(STD_OUTPUT_HANDLE), data, size)) return true;
    const DWORD error = GetLastError();
    if (error != ERROR_NO_DATA && error != ERROR_BROKEN_PIPE && !stdout_failure.failed()) {
        stdout_failure = Failure("write", static_cast<int>(error));
    }
    return false;
}

Failure standard_output_failure() {
    return stdout_failure;
}

void say(const char* message, const char* path) {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    write_handle(out, message, std::strlen(message));
    if (path != nullptr) write_handle(out, path, std::strlen(path));
}

int64_t measured_size(void* file) {
    LARGE_INTEGER size;
    if (GetFileType(static_cast<HANDLE>(file)) != FILE_TYPE_DISK ||
        !GetFileSizeEx(static_cast<HANDLE>(file), &size)) {
        return -1;
    }
    return size.QuadPart;
}

int64_t read_some(void* file, char* buffer, size_t size, Failure& failure) {
    const DWORD chunk = size > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(size);
    DWORD got = 0;
    if (ReadFile(static_cast<HANDLE>(file), buffer, chunk, &got, nullptr)) return got;
    // The writing end of a pipe has closed: its end.
    if (GetLastError() == ERROR_BROKEN_PIPE) return 0;
    failure = failure_of("read");
    return -1;
}

char* map_block(size_t, void*&, size_t&) {
    return nullptr;
}

void unmap_block(void*, size_t) {}

SourceText::Status SourceText::read_path(const char* path, FileIdentity& identity,
                                         bool only_regular) {
    const std::wstring name = full_path(wide(path));
    if (name.empty()) {
        failure_ = failure_of("open");
        return OPEN_FAILED;
    }
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        // The system has no code for a folder opened for reading.
        failure_ = Failure("read", 0);
        return READ_FAILED;
    }
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        failure_ = failure_of("open");
        return OPEN_FAILED;
    }
    // A pipe, a console or a device is no file on a disk.
    if (only_regular && GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        failure_ = not_a_regular_file();
        return READ_FAILED;
    }
    identity = identity_of(file);
    const Status status = read_all(file, -1);
    CloseHandle(file);
    return status;
}

SourceText::Status SourceText::read_standard_input() {
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    if (in == nullptr || in == INVALID_HANDLE_VALUE) {
        failure_ = failure_of("read");
        return READ_FAILED;
    }
    return read_all(in, -1);
}

SourceText::Status SourceText::read_regular_file_in(const FolderHandle& folder,
                                                    const std::string& name,
                                                    FileIdentity& identity) {
    // A reparse point found in a folder is not followed, so it is no regular file.
    const std::string path = folder->inside(name);
    const DWORD attributes = GetFileAttributesW(full_path(wide(path.c_str())).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        failure_ = not_a_regular_file();
        return READ_FAILED;
    }
    return read_path(path.c_str(), identity, true);
}

}  // namespace tovrin
