// Folders held by descriptors (see driver/folder.h): every name is looked up in the
// folder it was found in, with O_NOFOLLOW, so a path changed during the run cannot lead
// anywhere else.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "posix_file_calls.h"
#include "posix_open_folder.h"

namespace tovrin {

namespace {

constexpr int FOLDER_FLAGS = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Takes the folder open on `fd` (or why it could not be opened) as `folder`.
Failure take_folder(int fd, const char* doing, FolderHandle& folder, FileIdentity& identity) {
    if (fd < 0) return failure_of(doing);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const Failure failure = failure_of("stat");
        ::close(fd);
        return failure;
    }
    identity = identity_of(st);
    folder = std::make_shared<OpenFolder>(fd);
    return Failure();
}

// A link where a folder must be is no folder, on every system alike (some tell ELOOP).
Failure no_link(const Failure& failure) {
    return failure.code() == ELOOP ? Failure(failure.doing(), ENOTDIR) : failure;
}

EntryKind kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return ENTRY_FOLDER;
    return S_ISREG(mode) ? ENTRY_REGULAR : ENTRY_OTHER;
}

}  // namespace

OpenFolder::~OpenFolder() {
    ::close(fd);
}

Failure open_named_folder(const std::string& path, FolderHandle& folder, FileIdentity& identity) {
    return take_folder(::open(path.c_str(), FOLDER_FLAGS), "open", folder, identity);
}

Failure open_folder_of_file(const std::string& path, FolderHandle& folder, FileIdentity& identity,
                            std::string& folder_path, std::string& name) {
    std::string followed;
    if (!follow_links(path.c_str(), followed)) return failure_of("open");
    name = base_of(followed);
    if (name.empty() || name == "." || name == "..") return Failure("open", EISDIR);
    folder_path = folder_of(followed);
    return open_named_folder(folder_path, folder, identity);
}

Failure open_folder_in(const FolderHandle& parent, const std::string& name, FolderHandle& folder,
                       FileIdentity& identity) {
    const int fd = ::openat(parent->fd, name.c_str(), FOLDER_FLAGS | O_NOFOLLOW);
    return no_link(take_folder(fd, "open", folder, identity));
}

Failure make_folder_in(const FolderHandle& parent, const std::string& name, FolderHandle& folder) {
    if (::mkdirat(parent->fd, name.c_str(), 0777) != 0 && errno != EEXIST) {
        return failure_of("mkdir");
    }
    FileIdentity identity;
    return open_folder_in(parent, name, folder, identity);
}

Failure list_folder(const FolderHandle& folder, std::vector<FolderEntry>& entries) {
    // The listing takes a descriptor of its own, which closedir closes.
    const int fd = ::openat(folder->fd, ".", FOLDER_FLAGS);
    if (fd < 0) return failure_of("open");
    DIR* listing = ::fdopendir(fd);
    if (listing == nullptr) {
        const Failure failure = failure_of("open");
        ::close(fd);
        return failure;
    }
    Failure failure;
    for (;;) {
        errno = 0;
        const struct dirent* entry = ::readdir(listing);
        if (entry == nullptr) {
            if (errno != 0) failure = failure_of("read");
            break;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        FolderEntry found{name, ENTRY_OTHER};
#ifdef DT_UNKNOWN
        // Most file systems tell the kind with the name; the rest are asked.
        if (entry->d_type == DT_DIR) found.kind = ENTRY_FOLDER;
        if (entry->d_type == DT_REG) found.kind = ENTRY_REGULAR;
        if (entry->d_type != DT_UNKNOWN) {
            entries.push_back(found);
            continue;
        }
#endif
        struct stat st;
        if (::fstatat(folder->fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            found.kind = kind_of(st.st_mode);
        }
        entries.push_back(found);
    }
    ::closedir(listing);
    return failure;
}

Failure look_at_entry(const FolderHandle& folder, const std::string& name, FileIdentity& identity,
                      EntryKind& kind) {
    struct stat st;
    if (::fstatat(folder->fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return failure_of("stat");
    }
    identity = identity_of(st);
    kind = kind_of(st.st_mode);
    return Failure();
}

}  // namespace tovrin
