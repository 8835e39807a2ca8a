// Another program run with CreateProcessW, its standard output read through a pipe.
#include <windows.h>

#include "driver/run_command.h"
#include "windows_calls.h"

namespace tovrin {

namespace {

// One argument as the C run time's parser reads it back: quoted where it holds a blank
// or a quote or is empty, a run of backslashes doubled where a quote follows it.
void append_argument(std::wstring& line, const std::wstring& argument) {
    if (!line.empty()) line += L' ';
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

// A handle closed however the run ends.
struct Handle {
    HANDLE handle = INVALID_HANDLE_VALUE;
    ~Handle() {
        if (handle != INVALID_HANDLE_VALUE && handle != nullptr) CloseHandle(handle);
    }
};

}  // namespace

CommandResult run_command(const std::vector<std::string>& command) {
    CommandResult result;
    if (command.empty()) {
        result.failure = Failure("spawn", ERROR_INVALID_PARAMETER);
        return result;
    }
    std::wstring line;
    for (const std::string& argument : command) append_argument(line, wide(argument.c_str()));
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle out_read;
    Handle out_write;
    if (!CreatePipe(&out_read.handle, &out_write.handle, &inherited, 0) ||
        !SetHandleInformation(out_read.handle, HANDLE_FLAG_INHERIT, 0)) {
        result.failure = failure_of("pipe");
        return result;
    }
    Handle null_in;
    Handle null_err;
    null_in.handle = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inherited, OPEN_EXISTING, 0, nullptr);
    null_err.handle = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inherited, OPEN_EXISTING, 0, nullptr);
    if (null_in.handle == INVALID_HANDLE_VALUE || null_err.handle == INVALID_HANDLE_VALUE) {
        result.failure = failure_of("open");
        return result;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = null_in.handle;
    startup.hStdOutput = out_write.handle;
    startup.hStdError = null_err.handle;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &process)) {
        result.failure = failure_of("spawn");
        return result;
    }
    Handle child;
    child.handle = process.hProcess;
    CloseHandle(process.hThread);
    // Only the child holds the writing end now: its end is the end of the output.
    CloseHandle(out_write.handle);
    out_write.handle = INVALID_HANDLE_VALUE;
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(out_read.handle, buffer, sizeof buffer, &got, nullptr)) {
            if (GetLastError() != ERROR_BROKEN_PIPE) result.failure = failure_of("read");
            break;
        }
        if (got == 0) break;
        result.output.append(buffer, got);
    }
    DWORD code = 0;
    if (WaitForSingleObject(child.handle, INFINITE) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(child.handle, &code)) {
        if (!result.failure.failed()) result.failure = failure_of("wait");
        return result;
    }
    result.status = static_cast<int>(code);
    return result;
}

}  // namespace tovrin
