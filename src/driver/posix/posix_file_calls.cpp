// The POSIX system calls the output files make, each wrapped once: paths, extended
// attributes, room reserved, gathered writes, locks and syncs.
#include "posix_file_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/utsname.h>
#include <unistd.h>
// Extended attributes, where the system's headers declare them (a toolchain that
// builds for macOS without Apple's own headers may lack them).
#if (defined(__linux__) || defined(__APPLE__)) && __has_include(<sys/xattr.h>)
#include <sys/xattr.h>
#define TOVRIN_XATTR 1
#endif

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <string_view>

#include "driver/path_join.h"
#include "posix_io.h"

namespace tovrin {

namespace {

// Whether the open file is the root of a mount of its own (a file bind-mounted over
// an entry), where the system says.
bool is_mount_root(int fd) {
#if defined(__linux__) && defined(STATX_ATTR_MOUNT_ROOT)
    struct statx st;
    return ::statx(fd, "", AT_EMPTY_PATH, STATX_TYPE, &st) == 0 &&
           (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
           (st.stx_attributes & STATX_ATTR_MOUNT_ROOT);
#else
    (void)fd;
    return false;
#endif
}

#if defined(TOVRIN_XATTR) && defined(__APPLE__)
ssize_t list_attributes(int fd, char* names, size_t size) {
    return ::flistxattr(fd, names, size, 0);
}
ssize_t get_attribute(int fd, const char* name, void* value, size_t size) {
    return ::fgetxattr(fd, name, value, size, 0, 0);
}
int set_attribute(int fd, const char* name, const void* value, size_t size) {
    return ::fsetxattr(fd, name, value, size, 0, 0);
}
#elif defined(TOVRIN_XATTR)
ssize_t list_attributes(int fd, char* names, size_t size) {
    return ::flistxattr(fd, names, size);
}
ssize_t get_attribute(int fd, const char* name, void* value, size_t size) {
    return ::fgetxattr(fd, name, value, size);
}
int set_attribute(int fd, const char* name, const void* value, size_t size) {
    return ::fsetxattr(fd, name, value, size, 0);
}
#endif

#if defined(TOVRIN_XATTR)
// An attribute the file system or this user cannot set is left behind, as the owner
// is; any other failure to copy one is a failure.
bool attribute_may_be_dropped(int error) {
    return error == ENOTSUP || error == EOPNOTSUPP || error == EPERM;
}
#endif

// One writev takes at most this many pieces on Linux, and on Darwin fails above
// INT_MAX bytes in all.
constexpr size_t BATCH = 1024;
constexpr size_t BATCH_BYTES = size_t{1} << 30;

// Fills `batch` from the spans, starting `offset` bytes into span `next`, with at most
// BATCH pieces and BATCH_BYTES bytes; moves `next` and `offset` past what it took.
int fill_batch(const std::vector<std::string_view>& spans, size_t& next, size_t& offset,
               iovec* batch) {
    int count = 0;
    size_t bytes = 0;
    for (; next < spans.size() && count < static_cast<int>(BATCH) && bytes < BATCH_BYTES;) {
        const size_t left = spans[next].size() - offset;
        const size_t take = left < BATCH_BYTES - bytes ? left : BATCH_BYTES - bytes;
        if (take != 0) {
            batch[count++] = iovec{const_cast<char*>(spans[next].data()) + offset, take};
        }
        bytes += take;
        offset += take;
        if (offset == spans[next].size()) {
            ++next;
            offset = 0;
        }
    }
    return count;
}

#if defined(__linux__) && defined(_GNU_SOURCE)
// Whether syncfs makes a whole file system durable and tells of a write that failed
// since the descriptor was opened, as Linux does from 5.8 on (before, it told nothing).
bool syncfs_reports_failures() {
    static const bool reports = [] {
        struct utsname system {};
        int major = 0;
        int minor = 0;
        if (::uname(&system) != 0 || std::sscanf(system.release, "%d.%d", &major, &minor) != 2) {
            return false;
        }
        return major > 5 || (major == 5 && minor >= 8);
    }();
    return reports;
}

#endif

}  // namespace

FileIdentity identity_of(const struct stat& st) {
#ifdef __APPLE__
    const struct timespec& modified = st.st_mtimespec;
    const struct timespec& changed = st.st_ctimespec;
    const struct timespec& accessed = st.st_atimespec;
#else
    const struct timespec& modified = st.st_mtim;
    const struct timespec& changed = st.st_ctim;
    const struct timespec& accessed = st.st_atim;
#endif
    const auto nanoseconds = [](const struct timespec& t) {
        return static_cast<int64_t>(t.tv_sec) * 1000000000 + static_cast<int64_t>(t.tv_nsec);
    };
    FileIdentity identity;
    identity.volume = static_cast<uint64_t>(st.st_dev);
    identity.index = static_cast<uint64_t>(st.st_ino);
    identity.regular = S_ISREG(st.st_mode) != 0;
    identity.size = static_cast<uint64_t>(st.st_size);
    identity.modified = nanoseconds(modified);
    identity.changed = nanoseconds(changed);
    identity.accessed = nanoseconds(accessed);
    identity.mode = static_cast<uint32_t>(st.st_mode & 07777);
    identity.writable = (st.st_mode & 0222) != 0;
    return identity;
}

Failure failure_of(const char* doing) {
    return Failure(doing, errno);
}

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool follow_links(const char* path, std::string& followed) {
    followed = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st;
        if (::lstat(followed.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(followed.c_str(), target, sizeof target);
        if (length <= 0 || static_cast<size_t>(length) >= sizeof target) return false;
        if (target[0] == '/') {
            followed.assign(target, static_cast<size_t>(length));
        } else {
            followed = joined_path(folder_of(followed),
                                   std::string_view(target, static_cast<size_t>(length)));
        }
    }
    errno = ELOOP;
    return false;
}

mode_t current_umask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

bool link_unnamed(int fd, int folder, const std::string& name) {
#ifdef AT_EMPTY_PATH
    // Needs a privilege most callers lack; the link through /proc does not.
    if (::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno == EEXIST) return false;
#endif
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool sync_file(int fd) {
#ifdef F_FULLFSYNC
    if (::fcntl(fd, F_FULLFSYNC) == 0) return true;
#endif
    return ::fsync(fd) == 0;
}

bool refused_by_folder(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

bool rename_refused(int folder, int fd, const struct stat& file) {
    struct stat dir;
    if (::fstat(folder, &dir) != 0) return false;
    const uid_t me = ::geteuid();
    if ((dir.st_mode & S_ISVTX) && me != 0 && me != dir.st_uid && me != file.st_uid) return true;
    return file.st_dev != dir.st_dev || is_mount_root(fd);
}

bool copy_attributes(int from, int to) {
#if defined(TOVRIN_XATTR)
    const ssize_t listed = list_attributes(from, nullptr, 0);
    if (listed <= 0) return listed == 0 || attribute_may_be_dropped(errno);
    std::string names(static_cast<size_t>(listed), '\0');
    const ssize_t got = list_attributes(from, &names[0], names.size());
    if (got < 0) return false;
    names.resize(static_cast<size_t>(got));
    std::string value;
    for (size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
        const char* name = names.c_str() + at;
        const ssize_t size = get_attribute(from, name, nullptr, 0);
        if (size < 0) return false;
        value.resize(static_cast<size_t>(size));
        const ssize_t copied = get_attribute(from, name, &value[0], value.size());
        if (copied < 0) return false;
        if (set_attribute(to, name, value.data(), static_cast<size_t>(copied)) != 0 &&
            !attribute_may_be_dropped(errno)) {
            return false;
        }
    }
#else
    (void)from;
    (void)to;
#endif
    return true;
}

bool reserve_room(int fd, uint64_t size) {
    if (size == 0) return true;
#if defined(__linux__) && defined(FALLOC_FL_KEEP_SIZE)
    // The size stays as it is until the result is written.
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0) return true;
    return errno == EOPNOTSUPP || errno == ENOSYS;
#elif defined(__APPLE__)
    struct stat st;
    if (::fstat(fd, &st) != 0) return false;
    if (static_cast<uint64_t>(st.st_size) >= size) return true;
    fstore_t store{};
    store.fst_flags = F_ALLOCATEALL;
    store.fst_posmode = F_PEOFPOSMODE;
    store.fst_length = static_cast<off_t>(size) - st.st_size;
    return ::fcntl(fd, F_PREALLOCATE, &store) == 0 || errno == ENOTSUP;
#else
    const int error = ::posix_fallocate(fd, 0, static_cast<off_t>(size));
    return error == 0 || error == EINVAL || error == EOPNOTSUPP;
#endif
}

bool write_spans(int fd, const std::vector<std::string_view>& spans) {
    iovec batch[BATCH];
    size_t next = 0;
    size_t offset = 0;
    while (next < spans.size()) {
        int count = fill_batch(spans, next, offset, batch);
        iovec* iov = batch;
        while (count > 0) {
            const ssize_t n = ::writev(fd, iov, count);
            if (n < 0 && write_may_resume(fd)) continue;
            if (n <= 0) return false;
            size_t done = static_cast<size_t>(n);
            for (; count > 0 && done >= iov->iov_len; ++iov, --count) done -= iov->iov_len;
            if (count > 0) {
                iov->iov_base = static_cast<char*>(iov->iov_base) + done;
                iov->iov_len -= done;
            }
        }
    }
    return true;
}

uint64_t size_of(const std::vector<std::string_view>& spans) {
    uint64_t size = 0;
    for (std::string_view span : spans) size += span.size();
    return size;
}

bool lock_exclusive(int fd) {
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

#if defined(__linux__) && defined(_GNU_SOURCE)
bool sync_file_system(int fd) {
    return syncfs_reports_failures() && ::syncfs(fd) == 0;
}
#else
bool sync_file_system(int) {
    return false;
}
#endif

bool make_blocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

}  // namespace tovrin
