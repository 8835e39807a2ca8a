#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "driver/platform.h"
// Extended attributes, where the system's headers declare them (a toolchain that
// builds for macOS without Apple's own headers may lack them).
#if (defined(__linux__) || defined(__APPLE__)) && __has_include(<sys/xattr.h>)
#include <sys/xattr.h>
#define TOVRIN_XATTR 1
#endif

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <set>

#include "posix_interrupts.h"
#include "posix_io.h"

namespace tovrin {

namespace {

// The folder a path lies in, and its last component.
std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows the symbolic links that `path` itself names, as the system would, to the
// path of the entry they end at, which need not exist. False for a loop.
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
            followed = folder_of(followed);
            followed += '/';
            followed.append(target, static_cast<size_t>(length));
        }
    }
    errno = ELOOP;
    return false;
}

// A name in the output's folder that nothing else is likely to use, of fixed length
// whatever the output's own: ".tovrin-XXXXXX".
std::string temporary_name() {
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static unsigned long long state = 0;
    if (state == 0) {
        state = static_cast<unsigned long long>(
                    std::chrono::steady_clock::now().time_since_epoch().count()) ^
                (static_cast<unsigned long long>(::getpid()) << 32);
    }
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    std::string name = ".tovrin-";
    unsigned long long bits = state >> 16;
    for (int i = 0; i < 6; ++i, bits /= 62) name += digits[bits % 62];
    return name;
}

mode_t current_umask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Gives the unnamed file open on `fd` the name `name` in `folder`; errno tells why not.
bool link_unnamed(int fd, int folder, const std::string& name) {
#ifdef AT_EMPTY_PATH
    // Needs a privilege most callers lack; the link through /proc does not.
    if (::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno == EEXIST) return false;
#endif
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Makes what was written to `fd` reach the disk: on macOS fsync stops at the drive's
// cache, F_FULLFSYNC does not.
bool sync_file(int fd) {
#ifdef F_FULLFSYNC
    if (::fcntl(fd, F_FULLFSYNC) == 0) return true;
#endif
    return ::fsync(fd) == 0;
}

bool is_file(const struct stat& st, const FileIdentity& identity) {
    return identity.regular && static_cast<uint64_t>(st.st_dev) == identity.volume &&
           static_cast<uint64_t>(st.st_ino) == identity.index;
}

// Whether a failure to make a file in a folder is the folder's refusal (it may not
// be written), after which an existing writable file may still be written in place.
bool refused_by_folder(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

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

// Whether the system will refuse to rename another file over `file` in `folder`:
// a folder with the sticky bit where this user owns neither, or a file mounted on its
// own over the entry.
bool rename_refused(int folder, int fd, const struct stat& file) {
    struct stat dir;
    if (::fstat(folder, &dir) != 0) return false;
    const uid_t me = ::geteuid();
    if ((dir.st_mode & S_ISVTX) && me != 0 && me != dir.st_uid && me != file.st_uid) return true;
    return file.st_dev != dir.st_dev || is_mount_root(fd);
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

// Copies the extended attributes of the file open on `from`, POSIX ACLs among them,
// to the file open on `to`.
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

// Sets aside room for `size` bytes in the open file before any of its bytes is
// overwritten, so that a full disk is found while the file is still whole. Where the
// file system cannot reserve room, writing goes on without.
bool reserve(int fd, uint64_t size) {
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

// Writes the spans in order to `fd`, resuming after short writes; false on failure.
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

}  // namespace

// A folder opened once, closed when the last output in it is done with.
struct OutputFile::Folder {
    explicit Folder(int opened) : fd(opened) {}
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder() { ::close(fd); }
    const int fd;
};

// The output's folder, opened once, and the file written in it.
struct OutputFile::State {
    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State();

    bool open(const char* path, const FileIdentity& input);
    bool open_in(const std::shared_ptr<Folder>& folder, const char* path,
                 const FileIdentity& input);
    bool write(const std::vector<std::string_view>& text);
    bool put_in_place(const InterruptsHeld& held);
    void sync_folder() const;

    bool open_folder(const char* path);
    bool open_device(const char* path);
    int open_entry() const;
    bool take_entry(int fd, const FileIdentity& input, const struct stat* looked = nullptr);
    bool open_existing(int fd, const struct stat& opened, const FileIdentity& input, bool writable);
    bool write_in_place_instead(int fd, const struct stat& opened);
    bool open_replacement(const struct stat* existing, int existing_fd);
    bool open_unnamed(mode_t mode);
    bool open_named();
    bool keep_attributes(const struct stat* existing, int existing_fd);
    bool write_in_place(const std::vector<std::string_view>& text);
    bool link_in();
    void discard_temporary();

    int folder_ = -1;  // the output's folder, opened once; every step is relative to it
    std::shared_ptr<Folder> shared_folder_;  // owns folder_
    std::string folder_path_;                // the path it was opened by
    std::string name_;                       // the output's last component in that folder
    int fd_ = -1;                            // the file written
    bool replacing_ = false;                 // else written in place
    bool regular_in_place_ = false;  // in place: a regular file, locked, reserved and synced
    bool unnamed_ = false;           // the new file has no name yet
    bool entry_existed_ = false;     // the folder held an entry under the output's name
    std::string temporary_;          // the new file's name in the folder, once it has one
    int slot_ = -1;                  // where the interrupt handler notes that name
    const OutputBatch::Refused* refused_ = nullptr;  // files found at the path to leave alone
    bool unnamed_allowed_ = true;
};

OutputFile::State::~State() {
    if (fd_ >= 0) ::close(fd_);
    discard_temporary();
}

void OutputFile::State::discard_temporary() {
    if (temporary_.empty()) return;
    InterruptsHeld held;
    ::unlinkat(folder_, temporary_.c_str(), 0);
    forget_temporary(slot_);
    slot_ = -1;
    temporary_.clear();
}

// Decides once where the output goes: the links the path names are followed now, to
// the entry they end at, and its folder is opened. Every later step works on that
// folder, so a path changed after this look cannot lead the result elsewhere.
bool OutputFile::State::open_folder(const char* path) {
    std::string followed;
    if (!follow_links(path, followed)) return false;
    name_ = base_of(followed);
    if (name_.empty() || name_ == "." || name_ == "..") {
        errno = EISDIR;
        return false;
    }
    folder_path_ = folder_of(followed);
    int fd = ::open(folder_path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#ifdef O_PATH
    // A folder this user may write but not list is still a folder to work in.
    if (fd < 0 && errno == EACCES)
        fd = ::open(folder_path_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
    if (fd < 0) return false;
    shared_folder_ = std::make_shared<Folder>(fd);
    folder_ = fd;
    return true;
}

// An output that is no regular file (a device, a FIFO, or a pipe or terminal reached
// through /dev/fd or /dev/stdout, whose links name no path to follow) is written where
// the path leads. Judged on the file opened: a regular file found there, even one
// swapped in after a look, is closed untouched and goes the way of regular outputs.
bool OutputFile::State::open_device(const char* path) {
    const int fd = ::open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat opened;
    if (::fstat(fd, &opened) == 0 && !S_ISREG(opened.st_mode) && !S_ISDIR(opened.st_mode)) {
        return write_in_place_instead(fd, opened);
    }
    ::close(fd);
    return false;
}

bool OutputFile::State::open(const char* path, const FileIdentity& input) {
    if (open_device(path)) return true;
    if (!open_folder(path)) return false;
    return take_entry(open_entry(), input);
}

// The same steps for a path whose folder is open already (`folder`, opened by the
// path's own folder name): they are taken as open() takes them when the entry is
// missing or a regular file, since the device and the links open() looks for first
// are then not there. Anything else there goes the whole way of open().
bool OutputFile::State::open_in(const std::shared_ptr<Folder>& folder, const char* path,
                                const FileIdentity& input) {
    name_ = base_of(path);
    if (name_.empty() || name_ == "." || name_ == "..") return open(path, input);
    shared_folder_ = folder;
    folder_ = folder->fd;
    folder_path_ = folder_of(path);
    const int fd = open_entry();
    if (fd < 0 && errno == ENOENT) return take_entry(fd, input);
    struct stat found;
    if (fd >= 0 && ::fstat(fd, &found) == 0 && S_ISREG(found.st_mode)) {
        return take_entry(fd, input, &found);
    }
    if (fd >= 0) ::close(fd);
    shared_folder_.reset();
    folder_ = -1;
    return open(path, input);
}

// The entry under the output's name, not followed if a link: open for writing, or for
// reading only where it may not be written (a read-only input may still be rewritten,
// as its folder allows).
int OutputFile::State::open_entry() const {
    const char* name = name_.c_str();
    const int fd = ::openat(folder_, name, O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 || errno != EACCES) return fd;
    return ::openat(folder_, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

// Goes on from the entry open on `fd` (`looked`: its fstat, where taken already), or
// from why it could not be opened.
bool OutputFile::State::take_entry(int fd, const FileIdentity& input, const struct stat* looked) {
    if (fd < 0) {
        // Nothing there, or a symbolic link that appeared since the path was followed:
        // an entry the new file takes the place of, never a way elsewhere.
        entry_existed_ = errno == ELOOP;
        return (errno == ENOENT || errno == ELOOP) && open_replacement(nullptr, -1);
    }
    entry_existed_ = true;
    struct stat opened {};
    const int flags = ::fcntl(fd, F_GETFL);
    if (looked != nullptr) opened = *looked;
    if ((looked == nullptr && ::fstat(fd, &opened) != 0) || flags < 0) {
        ::close(fd);
        return false;
    }
    const FileIdentity found{static_cast<uint64_t>(opened.st_dev),
                             static_cast<uint64_t>(opened.st_ino), S_ISREG(opened.st_mode) != 0};
    if (refused_ != nullptr && *refused_ && (*refused_)(found)) {
        ::close(fd);
        errno = EEXIST;
        return false;
    }
    const bool writable = (flags & O_ACCMODE) == O_WRONLY;
    if (open_existing(fd, opened, input, writable)) return true;
    if (fd_ != fd) ::close(fd);
    return false;
}

// Judged on the file opened, so that a path swapped after a look at it cannot lead the
// result onto the input. Keeps `fd` where the file is written in place; the caller
// closes it otherwise.
bool OutputFile::State::open_existing(int fd, const struct stat& opened, const FileIdentity& input,
                                      bool writable) {
    const bool is_input = is_file(opened, input);
    if (!is_input) {
        if (!writable) return false;
        if (!S_ISREG(opened.st_mode) || opened.st_nlink > 1 ||
            rename_refused(folder_, fd, opened)) {
            return write_in_place_instead(fd, opened);
        }
    }
    if (open_replacement(&opened, fd)) {
        ::close(fd);
        return true;
    }
    // Only a folder that refuses new files sends a writable file in place; a full
    // disk, a lack of descriptors or an I/O error fails the run.
    if (is_input || !refused_by_folder(errno)) return false;
    return write_in_place_instead(fd, opened);
}

bool OutputFile::State::write_in_place_instead(int fd, const struct stat& opened) {
    fd_ = fd;
    regular_in_place_ = S_ISREG(opened.st_mode);
    return true;
}

// Makes the new file, with the attributes of the file it replaces (`existing`, open
// on `existing_fd`) or those of a file made anew. errno tells why not.
bool OutputFile::State::open_replacement(const struct stat* existing, int existing_fd) {
    if (!(unnamed_allowed_ && open_unnamed(existing != nullptr ? 0600 : 0666)) && !open_named()) {
        return false;
    }
    replacing_ = true;
    if (keep_attributes(existing, existing_fd)) return true;
    const int error = errno;
    ::close(fd_);
    fd_ = -1;
    discard_temporary();
    replacing_ = false;
    errno = error;
    return false;
}

// Mode, owner, group and extended attributes of the replaced file. The owner may be
// beyond this user's power to keep, the group less so; the permission bits always can
// be (after fchown, which may clear some of them).
bool OutputFile::State::keep_attributes(const struct stat* existing, int existing_fd) {
    if (existing == nullptr) {
        // As a file created by open() would be.
        return unnamed_ || ::fchmod(fd_, 0666 & ~current_umask()) == 0;
    }
    if (::fchown(fd_, existing->st_uid, existing->st_gid) != 0) {
        (void)!::fchown(fd_, static_cast<uid_t>(-1), existing->st_gid);
    }
    return ::fchmod(fd_, existing->st_mode & 07777) == 0 && copy_attributes(existing_fd, fd_);
}

bool OutputFile::State::open_unnamed(mode_t mode) {
#ifdef O_TMPFILE
    // Naming the file later goes through /proc unless the process is privileged.
    static const bool nameable = ::access("/proc/self/fd", X_OK) == 0 || ::geteuid() == 0;
    if (!nameable) return false;
    fd_ = ::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    unnamed_ = fd_ >= 0;
    return unnamed_;
#else
    (void)mode;
    return false;
#endif
}

bool OutputFile::State::open_named() {
    InterruptsHeld held;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = temporary_name();
        fd_ = ::openat(folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       0600);
        if (fd_ < 0 && errno == EEXIST) continue;
        if (fd_ < 0) return false;
        temporary_ = name;
        slot_ = note_temporary(folder_, name.c_str());
        if (slot_ >= 0) return true;
        // Every note is taken: a name an interrupt could leave behind is not made.
        ::close(fd_);
        fd_ = -1;
        discard_temporary();
        errno = EMFILE;
        return false;
    }
    return false;
}

// Gives the complete unnamed file its place: straight under the output's name when
// nothing holds it, else under a name of its own that the rename then moves.
bool OutputFile::State::link_in() {
    if (!unnamed_) return true;
    if (!entry_existed_ && link_unnamed(fd_, folder_, name_)) {
        unnamed_ = false;
        return true;
    }
    if (!entry_existed_ && errno != EEXIST) return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = temporary_name();
        slot_ = note_temporary(folder_, name.c_str());
        if (slot_ < 0) {
            errno = EMFILE;
            return false;
        }
        if (link_unnamed(fd_, folder_, name)) {
            temporary_ = name;
            unnamed_ = false;
            return true;
        }
        forget_temporary(slot_);
        slot_ = -1;
        if (errno != EEXIST) return false;
    }
    return false;
}

// Linking in and the rename follow each other with the interrupts held (as `held`
// shows), so only SIGKILL or a crash between the two can leave the new file's own name
// behind.
bool OutputFile::State::put_in_place(const InterruptsHeld& /*held*/) {
    const bool placed =
        link_in() && (temporary_.empty() ||
                      ::renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) == 0);
    if (placed) {
        forget_temporary(slot_);
        slot_ = -1;
        temporary_.clear();
    }
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    return placed && closed;
}

// Makes a rename in the folder survive a power cut; where that cannot be done it
// stands all the same.
void OutputFile::State::sync_folder() const {
    (void)sync_file(folder_);
}

// An output that is not replaced is written over under an exclusive lock, so that two
// runs never mix, with its room reserved first and the rest of its old content cut
// off only after the result is in it.
bool OutputFile::State::write_in_place(const std::vector<std::string_view>& text) {
    bool written = true;
    if (regular_in_place_) {
        const uint64_t size = size_of(text);
        written = lock_exclusive(fd_) && reserve(fd_, size) && write_spans(fd_, text) &&
                  ::ftruncate(fd_, static_cast<off_t>(size)) == 0 && sync_file(fd_);
    } else {
        written = write_spans(fd_, text);
    }
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    return written && closed;
}

// Writes the new file, or the output held in place whole.
bool OutputFile::State::write(const std::vector<std::string_view>& text) {
    return replacing_ ? write_spans(fd_, text) : write_in_place(text);
}

OutputFile::OutputFile() : state_(std::make_unique<State>()) {}

OutputFile::~OutputFile() = default;

bool OutputFile::open(const char* path, const FileIdentity& input) {
    return state_->open(path, input);
}

bool OutputFile::commit(const std::vector<std::string_view>& text) {
    State& s = *state_;
    if (!s.write(text)) return false;
    if (!s.replacing_) return true;
    if (!sync_file(s.fd_)) return false;
    bool placed = false;
    {
        InterruptsHeld held;
        placed = s.put_in_place(held);
    }
    if (!placed) return false;
    s.sync_folder();
    return true;
}

void OutputFile::allow_unnamed(bool allowed) {
    state_->unnamed_allowed_ = allowed;
}

namespace {

// How many new files a batch takes before it is sealed. Three steps of it are open at
// once, each file needing a descriptor for itself and at most one for its folder, and
// the process keeps room for the files it reads meanwhile; two steps may hold named
// temporaries, which the interrupt handler must know of.
size_t batch_limit() {
    size_t open_files = 256;
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        open_files = static_cast<size_t>(limit.rlim_cur);
    }
    const size_t room = open_files > 64 ? (open_files - 64) / 6 : 1;
    const size_t most = static_cast<size_t>(TEMPORARY_SLOTS) / 2;
    return room < 1 ? 1 : room > most ? most : room;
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

// One sync of the file system of `fd` for everything written on it, where the system
// offers that and reports its failures.
bool sync_file_system(int fd) {
    return syncfs_reports_failures() && ::syncfs(fd) == 0;
}
#else
bool sync_file_system(int) {
    return false;
}
#endif

// Where each new file's folder lies, device and inode, looked at once for the syncs of
// a batch (the new file lies on its folder's file system); `known` false where it
// could not be told.
struct FolderPlace {
    bool known = false;
    dev_t device{};
    ino_t inode{};
};

std::vector<FolderPlace> folder_places(const std::vector<OutputFile::State*>& files) {
    std::vector<FolderPlace> places(files.size());
    for (size_t k = 0; k < files.size(); ++k) {
        if (!files[k]->replacing_) continue;
        // Every file of the batch holds its folder open, so one descriptor is one folder.
        if (k != 0 && places[k - 1].known && files[k]->folder_ == files[k - 1]->folder_) {
            places[k] = places[k - 1];
            continue;
        }
        struct stat folder {};
        if (::fstat(files[k]->folder_, &folder) == 0) {
            places[k] = FolderPlace{true, folder.st_dev, folder.st_ino};
        }
    }
    return places;
}

// Makes the new files durable: each file system they are on synced once, where that
// reports failures, the files of one whose sync failed (or that cannot be synced whole)
// synced one by one, so each failure is told of the file it hit. The first file on
// each file system was opened first, so its sync covers every later write there.
void sync_new_files(const std::vector<OutputFile::State*>& files,
                    const std::vector<FolderPlace>& places, std::vector<int>& errors) {
    std::set<dev_t> synced;
    std::set<dev_t> tried;  // a sync of the whole file system was tried here
    for (size_t k = 0; k < files.size(); ++k) {
        const OutputFile::State& s = *files[k];
        if (!s.replacing_) continue;
        const dev_t device = places[k].device;
        if (places[k].known && synced.count(device) != 0) continue;
        if (places[k].known && tried.insert(device).second && sync_file_system(s.fd_)) {
            synced.insert(device);
        } else if (!sync_file(s.fd_)) {
            errors[k] = errno;
        }
    }
}

// Syncs each folder that took a new name once.
void sync_folders_once(const std::vector<OutputFile::State*>& files,
                       const std::vector<FolderPlace>& places, const std::vector<int>& errors) {
    std::set<std::pair<dev_t, ino_t>> synced;
    for (size_t k = 0; k < files.size(); ++k) {
        if (errors[k] != 0 || !places[k].known) continue;
        if (synced.insert({places[k].device, places[k].inode}).second) files[k]->sync_folder();
    }
}

}  // namespace

// The files of one step of the batch, with what is known of each: where its folder
// lies and why it failed, if it did.
struct OutputBatch::Stage {
    std::vector<std::unique_ptr<OutputFile>> files;
    std::vector<OutputFile::State*> states;
    std::vector<FolderPlace> places;
    std::vector<int> errors;
    size_t first = 0;  // the number of its first file among all added to the batch

    void take(std::vector<std::unique_ptr<OutputFile>>& added, size_t number) {
        files = std::move(added);
        added.clear();
        first = number;
        states.clear();
        for (const auto& file : files) states.push_back(file->state_.get());
        places.assign(files.size(), FolderPlace{});
        errors.assign(files.size(), 0);
    }

    // Makes the new files durable; runs on the batch's own thread.
    void make_durable() {
        places = folder_places(states);
        sync_new_files(states, places, errors);
    }

    // Links or renames each new file over its path, the interrupts held once for all.
    void put_in_place() {
        InterruptsHeld held;
        for (size_t k = 0; k < states.size(); ++k) {
            OutputFile::State& s = *states[k];
            if (errors[k] == 0 && s.replacing_ && !s.put_in_place(held)) errors[k] = errno;
        }
    }

    void sync_folders() const { sync_folders_once(states, places, errors); }

    void tell(const OutputBatch::Placed& placed) {
        for (size_t k = 0; k < files.size(); ++k) {
            errno = errors[k];
            placed(first + k, errors[k] == 0);
        }
        files.clear();
        states.clear();
    }
};

// Three steps overlap: the files being added; those sealed before, which the batch's
// thread makes durable; and those put in place before that, whose folders the same
// thread syncs. The thread only syncs; every name comes and goes on the caller's
// thread, where the interrupts go.
struct OutputBatch::Pipeline {
    Stage syncing;
    Stage placed;
    size_t added = 0;  // files added since the batch was made
    pthread_t worker{};
    bool working = false;

    Pipeline() = default;
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;
    ~Pipeline() { wait(); }

    void work() {
        syncing.make_durable();
        placed.sync_folders();
    }

    void start() {
        const auto run = [](void* self) -> void* {
            static_cast<Pipeline*>(self)->work();
            return nullptr;
        };
        // Started with the interrupts held, which the thread keeps: they reach the
        // caller's thread, whose handler removes the new files. Without a thread, the
        // caller does the work.
        InterruptsHeld held;
        working = ::pthread_create(&worker, nullptr, run, this) == 0;
        if (!working) work();
    }

    void wait() {
        if (working) (void)::pthread_join(worker, nullptr);
        working = false;
    }
};

OutputBatch::OutputBatch() : limit_(batch_limit()), pipeline_(std::make_unique<Pipeline>()) {}

OutputBatch::~OutputBatch() = default;

bool OutputBatch::add(const char* path, const FileIdentity& input,
                      const std::vector<std::string_view>& text, const Refused& refused) {
    auto file = std::make_unique<OutputFile>();
    OutputFile::State& s = *file->state_;
    s.refused_ = &refused;  // asked while the output is opened, and only then
    const bool shared = folder_ && folder_of(path) == folder_path_;
    const bool opened = shared ? s.open_in(folder_, path, input) : s.open(path, input);
    s.refused_ = nullptr;
    if (opened && s.write(text)) {
        if (s.shared_folder_ && s.folder_path_ == folder_of(path)) {
            folder_ = s.shared_folder_;
            folder_path_ = s.folder_path_;
        }
        files_.push_back(std::move(file));
        ++pipeline_->added;
        return true;
    }
    const int error = errno;
    file.reset();  // removes any new file
    errno = error;
    return false;
}

bool OutputBatch::idle() const {
    return files_.empty() && pipeline_->syncing.files.empty() && pipeline_->placed.files.empty();
}

void OutputBatch::seal(const Placed& placed) {
    Pipeline& p = *pipeline_;
    p.wait();
    p.placed.tell(placed);
    p.syncing.put_in_place();
    std::swap(p.placed, p.syncing);
    p.syncing.take(files_, p.added - files_.size());
    p.start();
}

void OutputBatch::commit(const Placed& placed) {
    Pipeline& p = *pipeline_;
    seal(placed);
    p.wait();
    p.placed.tell(placed);
    p.syncing.put_in_place();
    p.syncing.sync_folders();
    p.syncing.tell(placed);
}

}  // namespace tovrin
