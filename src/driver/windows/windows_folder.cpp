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

}  // namespace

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
