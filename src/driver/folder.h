// Folders opened once and worked in by the names they hold: what a name led to when it
// was looked at is what every later step works on, and no link found in a folder is
// ever followed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/failure.h"
#include "driver/file_identity.h"

namespace tovrin {

// Each platform's own open folder (POSIX: its descriptor; Windows: its full path).
struct OpenFolder;
// An open folder, shared by what works in it; closed once the last holder lets go.
using FolderHandle = std::shared_ptr<OpenFolder>;

// Opens the folder at `path`, a path the user named, its links followed as named, and
// tells which folder it is.
Failure open_named_folder(const std::string& path, FolderHandle& folder, FileIdentity& identity);

// Opens the folder that the file at `path` (a path the user named) lies in, its links
// followed as named, and tells the file's name there and the folder's path: where
// `path` is a link itself, the folder and name are those of the entry it ends at.
Failure open_folder_of_file(const std::string& path, FolderHandle& folder, FileIdentity& identity,
                            std::string& folder_path, std::string& name);

// Makes the folder at `path`, a path the user named, with each folder of the path that
// is missing, its links followed as named, and opens it. Where something that is no
// folder (a file, a link that leads nowhere) stands at the path or any folder of it, the
// failure's reason is "Not a directory", in those words on every platform.
Failure make_named_folder(const std::string& path, FolderHandle& folder);

// A path the user named, resolved as far as it exists.
struct ResolvedPath {
    // Absolute: the longest leading part of the path that exists with its links
    // followed (and on POSIX its ".." taken as the system takes them), the rest appended
    // with "." and ".." taken away by the names alone. Windows makes the path full
    // (taking ".." by the names) before it follows anything. Empty when not even the
    // current folder can be told.
    std::string path;
    bool exists = false;  // the whole path leads to something
    bool folder = false;  // it leads to a folder, its links followed
};
ResolvedPath resolve_named_path(const std::string& path);

// Whether the folder at `path` (a path the user named, followed as named), or where it
// does not exist the nearest folder of the path that does, compares names without
// regard to letter case, so that names differing only in case name one file there.
// macOS asks the volume; Windows tells true unless the folder is marked case-sensitive;
// Linux tells true only of a folder with the case-folding flag (ext4, f2fs); other
// systems tell false.
bool names_ignore_case(const std::string& path);

// Opens the folder `name` in `parent`, never through a link: a link, or anything else
// there that is no folder, fails as "Not a directory".
Failure open_folder_in(const FolderHandle& parent, const std::string& name, FolderHandle& folder,
                       FileIdentity& identity);

// As open_folder_in, making the folder first when nothing has that name.
Failure make_folder_in(const FolderHandle& parent, const std::string& name, FolderHandle& folder);

enum EntryKind {
    ENTRY_FOLDER,
    ENTRY_REGULAR,
    ENTRY_OTHER,  // a symbolic link (never followed), a FIFO, a socket, a device
};

struct FolderEntry {
    std::string name;
    EntryKind kind = ENTRY_OTHER;
};

// What the folder holds but "." and "..", in the system's order.
Failure list_folder(const FolderHandle& folder, std::vector<FolderEntry>& entries);

// What file `name` in `folder` is and what kind, not followed if a link.
Failure look_at_entry(const FolderHandle& folder, const std::string& name, FileIdentity& identity,
                      EntryKind& kind);

// Whether two identities name one folder (or one file of any kind).
inline bool same_entry(const FileIdentity& a, const FileIdentity& b) {
    return a.volume == b.volume && a.index == b.index;
}

}  // namespace tovrin
