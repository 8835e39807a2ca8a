// One output file replaced safely on Windows (see driver/output_file.h).
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "driver/interrupt_line.h"
#include "driver/path_join.h"
#include "driver/temporary_name.h"
#include "windows_calls.h"
#include "windows_interrupts.h"
#include "windows_output_state.h"

namespace tovrin {

OutputFile::State::~State() {
    if (handle_ != nullptr) CloseHandle(handle_);
    discard_temporary();
}

void OutputFile::State::discard_temporary() {
    TemporaryHeld held;
    if (!temporary_.empty()) DeleteFileW(temporary_.c_str());
    temporary_.clear();
    note_temporary(nullptr);
}

// As on POSIX, the output is written in place only where no new file can take its
// place: not a regular file (a device, including the names the system maps to one,
// or a pipe), a file with several hard links, or a file whose folder refuses a new
// file (access denied). Any other failure to make the new file fails the run and
// leaves the file as it was. The input itself is always replaced, but where it is to
// be replaced only as read and has other names.
bool OutputFile::State::open_any(const char* path, const FileIdentity& input,
                                 const Refused* refused) {
    const std::wstring name = full_path(wide(path));
    if (name.empty()) return false;
    const HANDLE existing = CreateFileW(name.c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing == INVALID_HANDLE_VALUE && only_input_) {
        // A read-only input is looked at without being opened for writing.
        changed_found_ = !same_unchanged(read_, identity_at(name));
        if (changed_found_ || GetLastError() != ERROR_ACCESS_DENIED) return false;
    }
    if (existing == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return open_replacement(name, nullptr);
        // A read-only input may still be rewritten, as its folder allows; it stays
        // read-only (see put_in_place).
        return error == ERROR_ACCESS_DENIED && same_file(identity_at(name), input) &&
               open_replacement(name, nullptr);
    }
    const FileIdentity found = identity_of(existing);
    if (only_input_ && !same_unchanged(read_, found)) {
        CloseHandle(existing);
        changed_found_ = true;
        return false;
    }
    if (refused != nullptr && *refused && (*refused)(found)) {
        CloseHandle(existing);
        refused_found_ = true;
        SetLastError(ERROR_FILE_EXISTS);
        return false;
    }
    const bool is_input = same_file(found, input);
    BY_HANDLE_FILE_INFORMATION info{};
    const bool linked = GetFileInformationByHandle(existing, &info) && info.nNumberOfLinks > 1;
    // An input with other names, to be replaced only as read, is written where it is,
    // as a hard-linked output is, so that every name shows the result.
    if ((!is_input || only_input_) && (!found.regular || linked)) {
        handle_ = existing;
        in_place_regular_ = found.regular;
        return true;
    }
    const bool replacing = open_replacement(name, existing);
    const bool denied = !replacing && GetLastError() == ERROR_ACCESS_DENIED;
    if (replacing || is_input || !denied) {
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
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring name =
            joined_path(folder, wide(temporary_name(GetCurrentProcessId()).c_str()));
        TemporaryHeld held;
        const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) continue;
            return false;
        }
        handle_ = file;
        temporary_ = name;
        note_temporary(&temporary_);
        target_ = target;
        replacing_ = true;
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

// Writes the spans from the start of the file and cuts it to their length, flushed to
// the disk.
bool write_from_start(HANDLE file, const std::vector<std::string_view>& text,
                      const LARGE_INTEGER& total) {
    const LARGE_INTEGER start{};
    bool written = SetFilePointerEx(file, start, nullptr, FILE_BEGIN) != 0;
    for (std::string_view span : text) {
        if (written && span.size() != 0) written = write_handle(file, span.data(), span.size());
    }
    return written && SetFilePointerEx(file, total, nullptr, FILE_BEGIN) && SetEndOfFile(file) &&
           FlushFileBuffers(file);
}

// Writes the spans over the start of a regular file held in place: under an exclusive
// lock, so that two runs never interleave; the final size reserved before the first
// old byte is overwritten, so that a full disk shows first; cut to that size and
// flushed to the disk after. Where `old_text` is given (an input written in place), a
// failure once the file has grown or been written over writes it back the same way,
// before the lock goes; `restored` tells whether that worked. The last error stays
// the write's.
bool write_over(HANDLE file, const std::vector<std::string_view>& text,
                const std::string_view* old_text, bool& restored) {
    LARGE_INTEGER total{}, size{};
    for (std::string_view span : text) total.QuadPart += static_cast<LONGLONG>(span.size());
    OVERLAPPED whole{};
    restored = true;
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) return false;
    bool written = GetFileSizeEx(file, &size) != 0;
    // Nothing of the file has been touched before this point.
    const bool touched = written;
    if (written && size.QuadPart < total.QuadPart) {
        written = SetFilePointerEx(file, total, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    }
    written = written && write_from_start(file, text, total);
    if (!written && touched && old_text != nullptr) {
        const DWORD error = GetLastError();
        LARGE_INTEGER old_size{};
        old_size.QuadPart = static_cast<LONGLONG>(old_text->size());
        restored = write_from_start(file, {*old_text}, old_size);
        SetLastError(error);
    }
    (void)UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
    return written;
}

}  // namespace

Failure OutputFile::State::put_in_place() {
    if (!FlushFileBuffers(handle_)) return failure_of("sync");
    const bool closed = CloseHandle(handle_) != 0;
    handle_ = nullptr;
    if (!closed) return failure_of("close");
    TemporaryHeld held;
    // The look and the replacement are two steps: what changes between them is lost.
    if (only_input_ && !same_unchanged(read_, identity_at(target_))) {
        discard_temporary();
        return changed_during_run("rename");
    }
    if (!replace_keeping_attributes(target_, temporary_)) return failure_of("rename");
    temporary_.clear();
    note_temporary(nullptr);
    count_output_placed();
    return Failure();
}

Failure OutputFile::State::commit(const std::vector<std::string_view>& text) {
    bool written = true;
    bool restored = true;
    if (!replacing_ && in_place_regular_) {
        written = write_over(static_cast<HANDLE>(handle_), text, restores_ ? &old_text_ : nullptr,
                             restored);
    } else {
        for (std::string_view span : text) {
            if (written && span.size() != 0)
                written = write_handle(handle_, span.data(), span.size());
        }
    }
    if (replacing_ && written && takes_times_) {
        // As cp -p: the times of the file it is made from.
        const auto time_of = [](int64_t units) {
            FILETIME t;
            t.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(units));
            t.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(units) >> 32);
            return t;
        };
        const FILETIME accessed = time_of(like_.accessed);
        const FILETIME modified = time_of(like_.modified);
        written = SetFileTime(static_cast<HANDLE>(handle_), nullptr, &accessed, &modified) != 0;
    }
    if (replacing_) return written ? put_in_place() : failure_of("write");
    Failure failure = written ? Failure() : failure_of("write");
    if (!restored) failure = failure.not_restored();
    const bool closed = CloseHandle(handle_) != 0;
    handle_ = nullptr;
    if (failure.failed()) return failure;
    if (!closed) return failure_of("close");
    count_output_placed();
    return Failure();
}

Failure OutputFile::State::open(const char* path, const FileIdentity& input,
                                const Refused* refused) {
    if (open_any(path, input, refused)) return Failure();
    return changed_found_ ? changed_during_run("open") : failure_of("open");
}

OutputFile::OutputFile() : state_(std::make_unique<State>()) {}

OutputFile::~OutputFile() = default;

Failure OutputFile::open(const char* path, const FileIdentity& input) {
    return state_->open(path, input);
}

Failure OutputFile::commit(const std::vector<std::string_view>& text) {
    return state_->commit(text);
}

}  // namespace tovrin
