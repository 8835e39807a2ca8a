// Folders held by descriptors (see driver/folder.h): every name is looked up in the
// folder it was found in, with O_NOFOLLOW, so a path changed during the run cannot lead
// anywhere else.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/path_join.h"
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

// The names of a path, in order, with no empty one.
std::vector<std::string> names_of(const std::string& path) {
    std::vector<std::string> names;
    size_t from = 0;
    while (from <= path.size()) {
        size_t end = path.find('/', from);
        if (end == std::string::npos) end = path.size();
        if (end > from) names.push_back(path.substr(from, end - from));
        from = end + 1;
    }
    return names;
}

// The part of `path` that exists, made absolute and its links followed (`real`), and
// the names of the rest (`rest`); false when the current folder cannot be told.
bool existing_part(const std::string& path, std::string& real, std::vector<std::string>& rest) {
    std::string absolute = path;
    if (path.empty() || path[0] != '/') {
        char current[PATH_MAX];
        if (::getcwd(current, sizeof current) == nullptr) return false;
        absolute = joined_path(current, path);
    }
    rest = names_of(absolute);
    real = "/";
    size_t taken = 0;
    for (; taken < rest.size(); ++taken) {
        const std::string next = joined_path(real, rest[taken]);
        char* followed = ::realpath(next.c_str(), nullptr);
        if (followed == nullptr) break;
        real = followed;
        std::free(followed);
    }
    rest.erase(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(taken));
    return true;
}

#ifdef O_PATH
// A folder of the path this user may pass through but not list still leads on.
constexpr int PASS_FLAGS = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int PASS_FLAGS = FOLDER_FLAGS;
#endif

}  // namespace

Failure make_named_folder(const std::string& path, FolderHandle& folder) {
    if (path.empty()) return Failure("mkdir", ENOENT);
    int fd = ::open(path[0] == '/' ? "/" : ".", PASS_FLAGS);
    if (fd < 0) return failure_of("open");
    for (const std::string& name : names_of(path)) {
        int next = ::openat(fd, name.c_str(), PASS_FLAGS);
        if (next < 0 && errno == ENOENT) {
            if (::mkdirat(fd, name.c_str(), 0777) != 0 && errno != EEXIST) {
                const Failure failure = failure_of("mkdir");
                ::close(fd);
                return failure;
            }
            next = ::openat(fd, name.c_str(), PASS_FLAGS);
            // What mkdir found there and open cannot take (a link that leads nowhere)
            // is no folder, as the system tells of a file in the way.
            if (next < 0 && errno == ENOENT) errno = ENOTDIR;
        }
        if (next < 0) {
            const Failure failure = failure_of("mkdir");
            ::close(fd);
            return failure;
        }
        ::close(fd);
        fd = next;
    }
    const int opened = ::openat(fd, ".", FOLDER_FLAGS);
    ::close(fd);
    FileIdentity identity;
    return take_folder(opened, "open", folder, identity);
}

ResolvedPath resolve_named_path(const std::string& path) {
    ResolvedPath resolved;
    std::vector<std::string> rest;
    if (!existing_part(path, resolved.path, rest)) return resolved;
    resolved.exists = rest.empty();
    struct stat st;
    resolved.folder =
        resolved.exists && ::stat(resolved.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    for (const std::string& name : rest) {
        if (name == ".") continue;
        if (name == "..") {
            const size_t slash = resolved.path.rfind('/');
            resolved.path.erase(slash == 0 ? 1 : slash);
            continue;
        }
        resolved.path = joined_path(resolved.path, name);
    }
    return resolved;
}

bool names_ignore_case(const std::string& path) {
    std::string real;
    std::vector<std::string> rest;
    if (!existing_part(path, real, rest)) real = ".";
#if defined(__APPLE__) && defined(_PC_CASE_SENSITIVE)
    // Where the volume cannot tell, it is taken for the usual kind, which ignores case.
    return ::pathconf(real.c_str(), _PC_CASE_SENSITIVE) != 1;
#elif defined(__APPLE__)
    return true;
#elif defined(__linux__) && defined(FS_IOC_GETFLAGS)
    // The flag a folder made with case-folding names has (chattr +F); folders made in
    // it take it too.
    constexpr long CASE_FOLDED = 0x40000000;
    const int fd = ::open(real.c_str(), FOLDER_FLAGS | O_NONBLOCK);
    if (fd < 0) return false;
    int flags = 0;
    const bool known = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    ::close(fd);
    return known && (flags & CASE_FOLDED) != 0;
#else
    return false;
#endif
}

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
