#include "windows_calls.h"

namespace tovrin {

std::wstring wide(const char* utf8) {
    // Given -1, the count includes the closing zero: "ab" counts 3 and is resized to 2. Empty text
    // counts 1 and ends empty, just as a failed conversion does.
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

std::wstring full_path(const std::wstring& path) {
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return std::wstring();
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), needed, &full[0], nullptr);
    // On success this call counts no closing zero, so the length is below `needed`; otherwise the
    // full path outgrew the buffer between the two calls.
    if (length == 0 || length >= needed) return std::wstring();
    full.resize(length);
    if (full.compare(0, 4, L"\\\\?\\") == 0 || full.compare(0, 4, L"\\\\.\\") == 0) return full;
    // \\server\share becomes \\?\UNC\server\share: its two leading backslashes are replaced.
    if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

bool write_handle(HANDLE handle, const char* data, size_t size) {
    while (size > 0) {
        const DWORD chunk = size > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(size);
        DWORD written = 0;
        // Zero bytes written counts as failure, since the loop would otherwise never advance.
        if (!WriteFile(handle, data, chunk, &written, nullptr) || written == 0) return false;
        data += written;
        size -= written;
    }
    return true;
}

FileIdentity identity_of(const BY_HANDLE_FILE_INFORMATION& info) {
    FileIdentity identity;
    identity.volume = info.dwVolumeSerialNumber;
    identity.index = uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow;
    identity.regular = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    identity.size = uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow;
    identity.modified = static_cast<int64_t>(uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32 |
                                             info.ftLastWriteTime.dwLowDateTime);
    identity.accessed = static_cast<int64_t>(uint64_t{info.ftLastAccessTime.dwHighDateTime} << 32 |
                                             info.ftLastAccessTime.dwLowDateTime);
    identity.writable = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0;
    return identity;
}

FileIdentity identity_of(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info)) {
        return FileIdentity{};
    }
    return identity_of(info);
}

FileIdentity identity_at(const std::wstring& name) {
    const HANDLE file =
        CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return FileIdentity{};
    const FileIdentity identity = identity_of(file);
    CloseHandle(file);
    return identity;
}

// Call it before anything else that may replace the thread's last error.
Failure failure_of(const char* doing) {
    return Failure(doing, static_cast<int>(GetLastError()));
}

}  // namespace tovrin
