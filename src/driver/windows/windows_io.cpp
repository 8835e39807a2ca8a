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

#include "driver/platform.h"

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

// The path made full against the current folder of its drive, in the form that takes
// no length limit and no further parsing (\\?\C:\..., \\?\UNC\server\...). A name
// the system maps to a device (\\.\NUL) stays in that form: it is not a file. Empty
// when the path cannot be made full.
std::wstring full_path(const std::wstring& path) {
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return std::wstring();
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), needed, &full[0], nullptr);
    if (length == 0 || length >= needed) return std::wstring();
    full.resize(length);
    if (full.compare(0, 4, L"\\\\?\\") == 0 || full.compare(0, 4, L"\\\\.\\") == 0) return full;
    if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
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

}  // namespace

// A reader that quit (a closed pipe) only costs the trace; any other failure is noted.
bool write_to_standard_output(void*, const char* data, size_t size) {
    if (write_to_handle(GetStdHandle(STD_OUTPUT_HANDLE), data, size)) return true;
    const DWORD error = GetLastError();
    if (error != ERROR_NO_DATA && error != ERROR_BROKEN_PIPE) standard_output_broke = true;
    return false;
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
    const std::wstring name = full_path(wide(path));
    if (name.empty()) return OPEN_FAILED;
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return READ_FAILED;
    }
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return OPEN_FAILED;
    identity = identity_of(file);
    const Status status = read_all(file, -1);
    CloseHandle(file);
    return status;
}

// The file written and the path it is to take the place of.
struct OutputFile::State {
    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State();

    bool open(const char* path, const FileIdentity& input);
    bool commit(const std::vector<std::string_view>& text);
    bool open_replacement(const std::wstring& path, void* existing);
    bool put_in_place();
    void discard_temporary();

    void* handle_ = nullptr;          // the file written, or nullptr
    bool replacing_ = false;          // else written in place
    bool replaces_existing_ = false;  // the target exists
    bool in_place_regular_ = false;   // in place: a regular file, emptied before writing
    std::wstring target_;             // the path the new file replaces
    std::wstring temporary_;          // the new file's name
    const OutputBatch::Refused* refused_ = nullptr;  // files found at the path to leave alone
};

OutputFile::State::~State() {
    if (handle_ != nullptr) CloseHandle(handle_);
    discard_temporary();
}

void OutputFile::State::discard_temporary() {
    TemporaryHeld held;
    if (!temporary_.empty()) DeleteFileW(temporary_.c_str());
    temporary_.clear();
    temporary_noted = nullptr;
}

// As on POSIX, the output is written in place only where no new file can take its
// place: not a regular file (a device, including the names the system maps to one,
// or a pipe), a file with several hard links, or a file whose folder refuses a new
// file (access denied). Any other failure to make the new file fails the run and
// leaves the file as it was. The input itself is always replaced.
bool OutputFile::State::open(const char* path, const FileIdentity& input) {
    const std::wstring name = full_path(wide(path));
    if (name.empty()) return false;
    const HANDLE existing = CreateFileW(name.c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return open_replacement(name, nullptr);
        // A read-only input may still be rewritten, as its folder allows; it stays
        // read-only (see put_in_place).
        return error == ERROR_ACCESS_DENIED && same_file(identity_at(name), input) &&
               open_replacement(name, nullptr);
    }
    const FileIdentity found = identity_of(existing);
    if (refused_ != nullptr && *refused_ && (*refused_)(found)) {
        CloseHandle(existing);
        SetLastError(ERROR_FILE_EXISTS);
        return false;
    }
    const bool is_input = same_file(found, input);
    BY_HANDLE_FILE_INFORMATION info{};
    const bool linked = GetFileInformationByHandle(existing, &info) && info.nNumberOfLinks > 1;
    if (!is_input && (!found.regular || linked)) {
        handle_ = existing;
        in_place_regular_ = found.regular;
        return true;
    }
    const bool replacing = open_replacement(name, existing);
    const bool refused = !replacing && GetLastError() == ERROR_ACCESS_DENIED;
    if (replacing || is_input || !refused) {
        CloseHandle(existing);
        return replacing;
    }
    handle_ = existing;
    in_place_regular_ = true;
    return true;
}

// The new file goes beside the file the path leads to, whose final path resolves
// any symbolic link, so the link stays. Its name is short and of fixed length, so
// that any name the folder takes can be replaced. On failure the last error tells
// why the new file could not be made.
bool OutputFile::State::open_replacement(const std::wstring& path, void* existing) {
    std::wstring target = path;
    if (existing != nullptr) {
        wchar_t final_path[32768];
        const DWORD length =
            GetFinalPathNameByHandleW(static_cast<HANDLE>(existing), final_path, 32768, 0);
        if (length == 0 || length >= 32768) return false;
        target.assign(final_path, length);
    }
    const std::wstring folder = target.substr(0, target.find_last_of(L'\\'));
    ULONGLONG seed = GetTickCount64() ^ (ULONGLONG{GetCurrentProcessId()} << 32);
    for (int attempt = 0; attempt < 100; ++attempt) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        const std::wstring name =
            folder + L"\\.tovrin-" + std::to_wstring(100000000 + (seed >> 20) % 900000000ULL);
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
    SetLastError(ERROR_FILE_EXISTS);
    return false;
}

namespace {

// True when the file at `target` can be replaced now: no other process holds it open
// without sharing its deletion. Asked first because ReplaceFileW, failing on such a
// file, may leave a file of its own beside it (wine leaves an empty rfXXXX.tmp).
bool replaceable(const std::wstring& target) {
    const HANDLE file =
        CreateFileW(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

// Puts `temporary` in the place of `target`. An existing target's attributes are
// kept, read-only included: it is made writable for the replacement alone.
// ReplaceFileW also keeps its security descriptor and times.
bool replace_keeping_attributes(const std::wstring& target, const std::wstring& temporary) {
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return MoveFileExW(temporary.c_str(), target.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    }
    const DWORD writable = attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    if (writable != attributes && !SetFileAttributesW(target.c_str(), writable)) return false;
    const bool placed =
        replaceable(target) && ReplaceFileW(target.c_str(), temporary.c_str(), nullptr,
                                            REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
    if (writable != attributes) (void)SetFileAttributesW(target.c_str(), attributes);
    return placed;
}

// Writes the spans over the start of a regular file held in place: under an exclusive
// lock, so that two runs never interleave; the final size reserved before the first
// old byte is overwritten, so that a full disk shows first; cut to that size and
// flushed to the disk after.
bool write_over(HANDLE file, const std::vector<std::string_view>& text) {
    LARGE_INTEGER total{}, size{}, start{};
    for (std::string_view span : text) total.QuadPart += static_cast<LONGLONG>(span.size());
    OVERLAPPED whole{};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) return false;
    bool written = GetFileSizeEx(file, &size) != 0;
    if (written && size.QuadPart < total.QuadPart) {
        written = SetFilePointerEx(file, total, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    }
    written = written && SetFilePointerEx(file, start, nullptr, FILE_BEGIN);
    for (std::string_view span : text) {
        if (written && span.size() != 0) written = write_handle(file, span.data(), span.size());
    }
    written = written && SetFilePointerEx(file, total, nullptr, FILE_BEGIN) && SetEndOfFile(file) &&
              FlushFileBuffers(file);
    (void)UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
    return written;
}

}  // namespace

bool OutputFile::State::put_in_place() {
    if (!FlushFileBuffers(handle_)) return false;
    const bool closed = CloseHandle(handle_) != 0;
    handle_ = nullptr;
    if (!closed) return false;
    TemporaryHeld held;
    if (!replace_keeping_attributes(target_, temporary_)) return false;
    temporary_.clear();
    temporary_noted = nullptr;
    return true;
}

bool OutputFile::State::commit(const std::vector<std::string_view>& text) {
    bool written = true;
    if (!replacing_ && in_place_regular_) {
        written = write_over(static_cast<HANDLE>(handle_), text);
    } else {
        for (std::string_view span : text) {
            if (written && span.size() != 0)
                written = write_handle(handle_, span.data(), span.size());
        }
    }
    if (replacing_) return written && put_in_place();
    const bool closed = CloseHandle(handle_) != 0;
    handle_ = nullptr;
    return written && closed;
}

OutputFile::OutputFile() : state_(std::make_unique<State>()) {}

OutputFile::~OutputFile() = default;

bool OutputFile::open(const char* path, const FileIdentity& input) {
    return state_->open(path, input);
}

bool OutputFile::commit(const std::vector<std::string_view>& text) {
    return state_->commit(text);
}

// The system offers no unnamed file here.
void OutputFile::allow_unnamed(bool) {}

// Only one new file is noted for the console's handler to remove, so each file of a
// batch is put in place as soon as it is written; what is left is to tell of it.
struct OutputBatch::Pipeline {
    size_t told = 0;  // files told of since the batch was made
};

OutputBatch::OutputBatch() : limit_(1), pipeline_(std::make_unique<Pipeline>()) {}

OutputBatch::~OutputBatch() = default;

bool OutputBatch::add(const char* path, const FileIdentity& input,
                      const std::vector<std::string_view>& text, const Refused& refused) {
    auto file = std::make_unique<OutputFile>();
    file->state_->refused_ = &refused;  // asked while the output is opened, and only then
    const bool opened = file->open(path, input);
    file->state_->refused_ = nullptr;
    if (!opened || !file->commit(text)) {
        const DWORD error = GetLastError();
        file.reset();  // removes any new file
        SetLastError(error);
        return false;
    }
    files_.push_back(std::move(file));
    return true;
}

bool OutputBatch::idle() const {
    return files_.empty();
}

void OutputBatch::seal(const Placed& placed) {
    commit(placed);
}

void OutputBatch::commit(const Placed& placed) {
    for (size_t k = 0; k < files_.size(); ++k) placed(pipeline_->told++, true);
    files_.clear();
}

}  // namespace tovrin
