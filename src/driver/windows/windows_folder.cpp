// Folders on Windows (see driver/folder.h and windows_open_folder.h).
#include <windows.h>

#include <filesystem>

#include "windows_calls.h"
#include "windows_open_folder.h"

namespace tovrin {

namespace fs = std::filesystem;

namespace {

// The failure of the call just made; a name that is not there is told in the words
// every other platform uses, so that a listing reads the same everywhere.
Failure failure_here(const char* doing) {
    // Reading the error does not clear it, so failure_of() below still finds the same one.
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        return Failure::with_words(doing, "No such file or directory");
    }
    return failure_of(doing);
}

// The reparse test comes first because a junction carries the folder attribute too; reporting it
// as ENTRY_OTHER keeps it from being taken for a plain folder.
EntryKind kind_of(DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return ENTRY_OTHER;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? ENTRY_FOLDER : ENTRY_REGULAR;
}

// What the entry at `path` is, a reparse point not followed.
Failure look_at(const std::string& path, FileIdentity& identity, EntryKind& kind) {
    // Backup semantics are what lets CreateFileW open a folder, and the reparse flag opens a link
    // itself instead of its target.
    const HANDLE handle =
        CreateFileW(full_path(wide(path.c_str())).c_str(), 0,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return failure_here("open");
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    // Taken before CloseHandle, which may replace the last error.
    const Failure failure = known ? Failure() : failure_of("stat");
    CloseHandle(handle);
    if (!known) return failure;
    identity = identity_of(info);
    kind = kind_of(info.dwFileAttributes);
    return Failure();
}

// Takes the folder at `path` where a folder stands there, and no reparse point.
Failure take_folder(const std::string& path, FolderHandle& folder, FileIdentity& identity) {
    // On success look_at() fills `identity` before the kind is checked, so a caller can find it
    // changed even when the entry turns out to be no folder.
    EntryKind kind = ENTRY_OTHER;
    const Failure failure = look_at(path, identity, kind);
    if (failure.failed()) return failure;
    if (kind != ENTRY_FOLDER) return Failure("open", ERROR_DIRECTORY);
    folder = std::make_shared<OpenFolder>(OpenFolder{path});
    return Failure();
}

// The length of the root of a full path (\\?\C:\, \\?\UNC\server\share\), which
// is never made; the whole path where it has no such root.
size_t root_length(const std::wstring& full) {
    if (full.compare(0, 8, L"\\\\?\\UNC\\") == 0) {
        const size_t server = full.find(L'\\', 8);
        const size_t share = server == std::wstring::npos ? server : full.find(L'\\', server + 1);
        return share == std::wstring::npos ? full.size() : share + 1;
    }
    if (full.compare(0, 4, L"\\\\?\\") == 0 && full.size() >= 7 && full[5] == L':') return 7;
    return full.size();
}

// The folder at `full` made where missing; "Not a directory" where something else is
// there, in the words of every platform.
Failure make_one_folder(const std::wstring& full) {
    DWORD attributes = GetFileAttributesW(full.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (CreateDirectoryW(full.c_str(), nullptr)) return Failure();
        if (GetLastError() != ERROR_ALREADY_EXISTS) return failure_here("mkdir");
        attributes = GetFileAttributesW(full.c_str());
    }
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return Failure::with_words("mkdir", "Not a directory");
    }
    return Failure();
}

// The final path of what `full` leads to, its links followed; empty where it cannot
// be opened.
std::wstring final_path(const std::wstring& full) {
    const HANDLE handle =
        CreateFileW(full.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::wstring();
    std::wstring found(32768, L'\0');
    const DWORD length = GetFinalPathNameByHandleW(handle, &found[0], 32768, 0);
    CloseHandle(handle);
    found.resize(length > 0 && length < 32768 ? length : 0);
    // The system names the path in its long form; as the user would write it, a drive's
    // path loses the "\\?\" before it and a share's becomes "\\server\share", so that
    // it compares with, and is walked up like, the paths the user names.
    const std::wstring prefix = L"\\\\?\\";
    if (found.compare(0, prefix.size(), prefix) == 0) {
        const std::wstring rest = found.substr(prefix.size());
        if (rest.compare(0, 4, L"UNC\\") == 0) return L"\\" + rest.substr(3);
        if (rest.size() >= 2 && rest[1] == L':') return rest;
    }
    return found;
}

// The longest leading part of the full path `full` that exists, by where it ends.
size_t existing_length(const std::wstring& full) {
    size_t end = full.size();
    while (end > 0 && GetFileAttributesW(full.substr(0, end).c_str()) == INVALID_FILE_ATTRIBUTES) {
        const size_t slash = full.rfind(L'\\', end - 1);
        if (slash == std::wstring::npos || slash < 4) return 0;
        end = slash;
    }
    return end;
}

}  // namespace

Failure make_named_folder(const std::string& path, FolderHandle& folder) {
    const std::wstring full = full_path(wide(path.c_str()));
    if (full.empty()) return failure_here("mkdir");
    for (size_t end = root_length(full); end < full.size(); ++end) {
        if (full[end] != L'\\') continue;
        const Failure failure = make_one_folder(full.substr(0, end));
        if (failure.failed()) return failure;
    }
    const Failure failure = make_one_folder(full);
    if (failure.failed()) return failure;
    FileIdentity identity;
    return open_named_folder(path, folder, identity);
}

ResolvedPath resolve_named_path(const std::string& path) {
    ResolvedPath resolved;
    const std::wstring full = full_path(wide(path.c_str()));
    if (full.empty()) return resolved;
    const size_t end = existing_length(full);
    const std::wstring followed = end == 0 ? std::wstring() : final_path(full.substr(0, end));
    const std::wstring rest = full.substr(end);
    resolved.path = narrow((followed.empty() ? full.substr(0, end) : followed).c_str());
    resolved.path += narrow(rest.c_str());
    resolved.exists = end == full.size();
    const DWORD attributes = GetFileAttributesW(full.c_str());
    resolved.folder = resolved.exists && attributes != INVALID_FILE_ATTRIBUTES &&
                      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return resolved;
}

bool names_ignore_case(const std::string& path) {
    const std::wstring full = full_path(wide(path.c_str()));
    const size_t end = existing_length(full);
    if (end == 0) return true;
    const HANDLE handle = CreateFileW(full.substr(0, end).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return true;
    // A folder marked case-sensitive (fsutil file setCaseSensitiveInfo) tells names
    // apart by case; every other folder, and a system that cannot tell, does not.
    FILE_CASE_SENSITIVE_INFO info{};
    const bool marked =
        GetFileInformationByHandleEx(handle, FileCaseSensitiveInfo, &info, sizeof info) &&
        (info.Flags & 1) != 0;
    CloseHandle(handle);
    return !marked;
}

// Both parts are UTF-8; a plain fs::path made from them would be read in the system's code page.
std::string OpenFolder::inside(const std::string& name) const {
    return (fs::u8path(path) / fs::u8path(name)).u8string();
}

Failure open_named_folder(const std::string& path, FolderHandle& folder, FileIdentity& identity) {
    // A path the user named is followed as named: a link to a folder is that folder.
    const DWORD attributes = GetFileAttributesW(full_path(wide(path.c_str())).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return failure_here("open");
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return Failure("open", ERROR_DIRECTORY);
    // Filled aside, so `identity` keeps its old value when the lookup fails.
    FileIdentity found;
    if (!path_identity(path, found)) return failure_here("open");
    identity = found;
    folder = std::make_shared<OpenFolder>(OpenFolder{path});
    return Failure();
}

Failure open_folder_of_file(const std::string& path, FolderHandle& folder, FileIdentity& identity,
                            std::string& folder_path, std::string& name) {
    const fs::path p = fs::u8path(path);
    name = p.filename().u8string();
    // A path ending in a separator has an empty filename and names no file, so it fails here like
    // "." and "..".
    if (name.empty() || name == "." || name == "..") return Failure("open", ERROR_DIRECTORY);
    // "Out.java" has no parent and gives "."; "src/Out.java" gives "src".
    folder_path = p.has_parent_path() ? p.parent_path().u8string() : std::string(".");
    return open_named_folder(folder_path, folder, identity);
}

Failure open_folder_in(const FolderHandle& parent, const std::string& name, FolderHandle& folder,
                       FileIdentity& identity) {
    return take_folder(parent->inside(name), folder, identity);
}

Failure make_folder_in(const FolderHandle& parent, const std::string& name, FolderHandle& folder) {
    const std::string path = parent->inside(name);
    // A name that already exists is no failure yet: take_folder() accepts it if it is a real
    // folder and refuses a file or a link.
    if (!CreateDirectoryW(full_path(wide(path.c_str())).c_str(), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
        return failure_of("mkdir");
    }
    FileIdentity identity;
    return take_folder(path, folder, identity);
}

// Entries are added in the order the system returns them, after whatever `entries` already holds;
// a failure midway leaves those read so far.
Failure list_folder(const FolderHandle& folder, std::vector<FolderEntry>& entries) {
    WIN32_FIND_DATAW found;
    const std::wstring pattern = full_path(wide(folder->inside("*").c_str()));
    const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        // No match at all means an empty listing, as in the root of an empty drive, which has no
        // "." or ".." entry.
        return GetLastError() == ERROR_FILE_NOT_FOUND ? Failure() : failure_of("read");
    }
    Failure failure;
    do {
        const std::string name = narrow(found.cFileName);
        // In a do-while, continue jumps to the condition, so the search still advances.
        if (name == "." || name == "..") continue;
        entries.push_back(FolderEntry{name, kind_of(found.dwFileAttributes)});
    } while (FindNextFileW(search, &found));
    // The loop ends on an error as well as at the end, and only the last error tells them apart;
    // it is read before FindClose can change it.
    if (GetLastError() != ERROR_NO_MORE_FILES) failure = failure_of("read");
    FindClose(search);
    return failure;
}

Failure look_at_entry(const FolderHandle& folder, const std::string& name, FileIdentity& identity,
                      EntryKind& kind) {
    return look_at(folder->inside(name), identity, kind);
}

}  // namespace tovrin
