// The driver's platform layer on Windows: the same behaviour as the POSIX layer, byte
// for byte. Files and standard output are written with WriteFile, so no line end is
// ever translated and byte 0x1A is an ordinary byte; paths come and go as UTF-8 and
// are opened through their UTF-16 form, so any character works.
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/file_io.h"
#include "driver/output_file.h"
#include "driver/platform_read.h"

namespace tovrin {

namespace {

std::wstring wide(const char* utf8) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring text(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, &text[0], length);
    text.resize(static_cast<size_t>(length) - 1);
    return text;
}

std::string narrow(const wchar_t* utf16) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, utf16, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return std::string();
    std::string text(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16, -1, &text[0], length, nullptr, nullptr);
    text.resize(static_cast<size_t>(length) - 1);
    return text;
}

bool write_handle(HANDLE handle, const char* data, size_t size) {
    while (size > 0) {
        const DWORD chunk = size > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(handle, data, chunk, &written, nullptr) || written == 0) return false;
        data += written;
        size -= written;
    }
    return true;
}

bool write_to_handle(void* handle, const char* data, size_t size) {
    return write_handle(static_cast<HANDLE>(handle), data, size);
}

// The new output file an interrupt must remove, guarded by a lock: the console's
// handler runs on a thread of its own.
CRITICAL_SECTION temporary_lock;
std::wstring* temporary_noted = nullptr;

BOOL WINAPI on_console_event(DWORD) {
    // Ctrl-C, Ctrl-Break, the console closed, logoff or shutdown.
    EnterCriticalSection(&temporary_lock);
    if (temporary_noted != nullptr) DeleteFileW(temporary_noted->c_str());
    ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

class TemporaryHeld {
public:
    TemporaryHeld() { EnterCriticalSection(&temporary_lock); }
    ~TemporaryHeld() { LeaveCriticalSection(&temporary_lock); }
    TemporaryHeld(const TemporaryHeld&) = delete;
    TemporaryHeld& operator=(const TemporaryHeld&) = delete;
};

FileIdentity identity_of(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info)) {
        return FileIdentity{};
    }
    return FileIdentity{info.dwVolumeSerialNumber,
                        uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow,
                        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0};
}

// The identity of the file at `name`, opened for no access at all.
FileIdentity identity_at(const std::wstring& name) {
    const HANDLE file =
        CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return FileIdentity{};
    const FileIdentity identity = identity_of(file);
    CloseHandle(file);
    return identity;
}

bool same_file(const FileIdentity& a, const FileIdentity& b) {
    return a.regular && b.regular && a.volume == b.volume && a.index == b.index;
}

}  // namespace

bool prepare_process() {
    InitializeCriticalSection(&temporary_lock);
    // Without a console there are no console events to handle.
    (void)SetConsoleCtrlHandler(on_console_event, TRUE);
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

bool standard_output_broke = false;

// A reader that quit (a closed pipe) only costs the trace; any other failure is noted.
bool write_to_standard_output(void* handle, const char* data, size_t size) {
    if (write_to_handle(handle, data, size)) return true;
    const DWORD error = GetLastError();
    if (error != ERROR_NO_DATA && error != ERROR_BROKEN_PIPE) standard_output_broke = true;
    return false;
}

}  // namespace

TraceSink trace_to_standard_output() {
    return TraceSink::to_writer(write_to_standard_output, GetStdHandle(STD_OUTPUT_HANDLE));
}

bool standard_output_failed() {
    return standard_output_broke;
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

int64_t read_some(void* file, char* buffer, size_t size) {
    const DWORD chunk = size > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(size);
    DWORD got = 0;
    if (ReadFile(static_cast<HANDLE>(file), buffer, chunk, &got, nullptr)) return got;
    // The writing end of a pipe has closed: its end.
    return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

char* map_block(size_t, void*&, size_t&) {
    return nullptr;
}

void unmap_block(void*, size_t) {}

SourceText::Status SourceText::read_file(const char* path, FileIdentity& identity) {
    const std::wstring name = wide(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return READ_FAILED;
    }
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return OPEN_FAILED;
    identity = identity_of(file);
    const Status status = read_all(file);
    CloseHandle(file);
    return status;
}

OutputFile::~OutputFile() {
    if (handle_ != nullptr) CloseHandle(handle_);
    discard_temporary();
}

void OutputFile::discard_temporary() {
    TemporaryHeld held;
    if (!temporary_.empty()) DeleteFileW(temporary_.c_str());
    temporary_.clear();
    temporary_noted = nullptr;
}

bool OutputFile::open(const char* path, const FileIdentity& input) {
    const std::wstring name = wide(path);
    const HANDLE existing = CreateFileW(name.c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return open_replacement(name, nullptr);
        // A read-only input may still be rewritten in place, as its folder allows.
        return error == ERROR_ACCESS_DENIED && same_file(identity_at(name), input) &&
               open_replacement(name, nullptr);
    }
    const FileIdentity found = identity_of(existing);
    const bool is_input = same_file(found, input);
    BY_HANDLE_FILE_INFORMATION info{};
    const bool linked = GetFileInformationByHandle(existing, &info) && info.nNumberOfLinks > 1;
    if (!is_input && (!found.regular || linked)) {
        handle_ = existing;
        in_place_regular_ = found.regular;
        return true;
    }
    if (open_replacement(name, existing)) {
        CloseHandle(existing);
        return true;
    }
    if (is_input) {
        CloseHandle(existing);
        return false;
    }
    handle_ = existing;
    in_place_regular_ = true;
    return true;
}

// The new file goes beside the file the path leads to, whose final path resolves
// any symbolic link, so the link stays.
bool OutputFile::open_replacement(const std::wstring& path, void* existing) {
    std::wstring target = path;
    if (existing != nullptr) {
        wchar_t final_path[32768];
        const DWORD length =
            GetFinalPathNameByHandleW(static_cast<HANDLE>(existing), final_path, 32768, 0);
        if (length == 0 || length >= 32768) return false;
        target.assign(final_path, length);
    }
    const size_t slash = target.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? L"." : target.substr(0, slash);
    const std::wstring base = slash == std::wstring::npos ? target : target.substr(slash + 1);
    ULONGLONG seed = GetTickCount64() ^ (ULONGLONG{GetCurrentProcessId()} << 32);
    for (int attempt = 0; attempt < 100; ++attempt) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        const std::wstring name =
            folder + L"\\." + base + L"." + std::to_wstring((seed >> 20) % 1000000000ULL);
        TemporaryHeld held;
        const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) continue;
            return false;
        }
        handle_ = file;
        temporary_ = name;
        temporary_noted = &temporary_;
        target_ = target;
        replacing_ = true;
        replaces_existing_ = existing != nullptr;
        return true;
    }
    return false;
}

bool OutputFile::put_in_place() {
    if (!FlushFileBuffers(handle_)) return false;
    const bool closed = CloseHandle(handle_) != 0;
    handle_ = nullptr;
    if (!closed) return false;
    TemporaryHeld held;
    // ReplaceFileW keeps the old file's attributes and access rights.
    const bool placed =
        (replaces_existing_ && ReplaceFileW(target_.c_str(), temporary_.c_str(), nullptr,
                                            REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) ||
        MoveFileExW(temporary_.c_str(), target_.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!placed) return false;
    temporary_.clear();
    temporary_noted = nullptr;
    return true;
}

bool OutputFile::commit(const std::vector<TextSpan>& text) {
    if (!replacing_ && in_place_regular_) {
        LARGE_INTEGER start{};
        if (!SetFilePointerEx(handle_, start, nullptr, FILE_BEGIN) || !SetEndOfFile(handle_)) {
            return false;
        }
    }
    bool written = true;
    for (const TextSpan& span : text) {
        if (written && span.size != 0) written = write_handle(handle_, span.data, span.size);
    }
    if (replacing_) return written && put_in_place();
    const bool closed = CloseHandle(handle_) != 0;
    handle_ = nullptr;
    return written && closed;
}

}  // namespace tovrin
