#include "driver/output_file.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "driver/interrupts.h"
#include "driver/posix_io.h"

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

// Where the names of new files beside `target` begin: "FOLDER/.BASE.".
std::string temporary_prefix(const std::string& target) {
    return folder_of(target) + "/." + base_of(target) + ".";
}

// A name beside `target` that nothing else is likely to use: ".BASE.XXXXXX".
std::string temporary_name(const std::string& target) {
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static unsigned long long state = 0;
    if (state == 0) {
        state = static_cast<unsigned long long>(
                    std::chrono::steady_clock::now().time_since_epoch().count()) ^
                (static_cast<unsigned long long>(::getpid()) << 32);
    }
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    std::string suffix;
    unsigned long long bits = state >> 16;
    for (int i = 0; i < 6; ++i, bits /= 62) suffix += digits[bits % 62];
    return temporary_prefix(target) + suffix;
}

mode_t current_umask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Gives the unnamed file open on `fd` the name `name`; errno tells why not.
bool link_unnamed(int fd, const std::string& name) {
#ifdef AT_EMPTY_PATH
    // Needs a privilege most callers lack; the link through /proc does not.
    if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno == EEXIST) return false;
#endif
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Makes a rename in `folder` survive a power cut; where that cannot be done the
// rename stands all the same.
void sync_folder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

bool is_file(const struct stat& st, const FileIdentity& identity) {
    return identity.regular && static_cast<uint64_t>(st.st_dev) == identity.volume &&
           static_cast<uint64_t>(st.st_ino) == identity.index;
}

// Writes the spans in order to `fd`, resuming after short writes; false on failure.
bool write_spans(int fd, const std::vector<TextSpan>& spans) {
    constexpr size_t BATCH = 1024;  // the most one writev takes on Linux
    iovec batch[BATCH];
    size_t next = 0;
    while (next < spans.size()) {
        int count = 0;
        for (; next < spans.size() && count < static_cast<int>(BATCH); ++next) {
            if (spans[next].size == 0) continue;
            batch[count++] = iovec{const_cast<char*>(spans[next].data), spans[next].size};
        }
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

}  // namespace

OutputFile::~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
    discard_temporary();
}

void OutputFile::discard_temporary() {
    if (temporary_.empty()) return;
    InterruptsHeld held;
    ::unlink(temporary_.c_str());
    forget_temporary();
    temporary_.clear();
}

bool OutputFile::open(const char* path, const FileIdentity& input) {
    int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    // A read-only input may still be rewritten in place, as its folder allows.
    if (fd < 0 && errno == EACCES) fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT && open_missing(path);
    struct stat opened;
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &opened) != 0 || flags < 0) {
        ::close(fd);
        return false;
    }
    const bool writable = (flags & O_ACCMODE) == O_WRONLY;
    if (open_existing(path, fd, opened, input, writable)) return true;
    if (fd_ != fd) ::close(fd);
    return false;
}

bool OutputFile::open_missing(const char* path) {
    struct stat link;
    if (::lstat(path, &link) == 0) {
        // A symbolic link to nothing stays a link: its target is made at commit.
        target_ = path;
        return true;
    }
    return open_replacement(path, nullptr);
}

// Judged on the file opened, so that a path swapped after a look at it cannot lead the
// result onto the input. Keeps `fd` where the file is written in place; the caller
// closes it otherwise.
bool OutputFile::open_existing(const char* path, int fd, const struct stat& opened,
                               const FileIdentity& input, bool writable) {
    const bool is_input = is_file(opened, input);
    if (!is_input && (!writable || !S_ISREG(opened.st_mode) || opened.st_nlink > 1)) {
        if (!writable) return false;
        fd_ = fd;
        empty_first_ = S_ISREG(opened.st_mode);
        return true;
    }
    std::string target = path;
    struct stat link;
    if (::lstat(path, &link) == 0 && S_ISLNK(link.st_mode)) {
        // The link stays; the file it leads to is replaced.
        char* resolved = ::realpath(path, nullptr);
        if (resolved == nullptr) return false;
        target = resolved;
        std::free(resolved);
    }
    if (open_replacement(target, &opened)) {
        ::close(fd);
        return true;
    }
    if (is_input) return false;
    fd_ = fd;
    empty_first_ = true;
    return true;
}

bool OutputFile::open_replacement(const std::string& target, const struct stat* existing) {
    const std::string folder = folder_of(target);
    if (!(unnamed_allowed_ && open_unnamed(folder, existing != nullptr ? 0600 : 0666)) &&
        !open_named(target)) {
        return false;
    }
    replacing_ = true;
    target_ = target;
    bool kept = true;
    if (existing != nullptr) {
        // The owner may be beyond this user's power to keep, the group less so; the
        // permission bits always can be (after fchown, which may clear some of them).
        if (::fchown(fd_, existing->st_uid, existing->st_gid) != 0) {
            (void)!::fchown(fd_, static_cast<uid_t>(-1), existing->st_gid);
        }
        kept = ::fchmod(fd_, existing->st_mode & 07777) == 0;
    } else if (!unnamed_) {
        // As a file created by open() would be.
        kept = ::fchmod(fd_, 0666 & ~current_umask()) == 0;
    }
    if (kept) return true;
    ::close(fd_);
    fd_ = -1;
    discard_temporary();
    replacing_ = false;
    return false;
}

bool OutputFile::open_unnamed(const std::string& folder, mode_t mode) {
#ifdef O_TMPFILE
    // Naming the file later goes through /proc unless the process is privileged.
    if (::access("/proc/self/fd", X_OK) != 0 && ::geteuid() != 0) return false;
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    unnamed_ = fd_ >= 0;
    return unnamed_;
#else
    (void)folder;
    (void)mode;
    return false;
#endif
}

bool OutputFile::open_named(const std::string& target) {
    std::string pattern = temporary_prefix(target) + "XXXXXX";
    InterruptsHeld held;
    fd_ = ::mkstemp(&pattern[0]);
    if (fd_ < 0) return false;
    if (!note_temporary(pattern.c_str()) || ::fcntl(fd_, F_SETFD, FD_CLOEXEC) != 0) {
        // A name an interrupt could not find is not kept.
        ::unlink(pattern.c_str());
        forget_temporary();
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    temporary_ = pattern;
    return true;
}

// The unnamed file gets a name of its own first, then takes the target's place.
bool OutputFile::name_unnamed() {
    InterruptsHeld held;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = temporary_name(target_);
        if (!note_temporary(name.c_str())) return false;
        if (link_unnamed(fd_, name)) {
            temporary_ = name;
            unnamed_ = false;
            return true;
        }
        forget_temporary();
        if (errno != EEXIST) return false;
    }
    return false;
}

bool OutputFile::put_in_place() {
    if (::fsync(fd_) != 0) return false;
    if (unnamed_ && !name_unnamed()) return false;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!closed) return false;
    {
        InterruptsHeld held;
        if (::rename(temporary_.c_str(), target_.c_str()) != 0) return false;
        forget_temporary();
        temporary_.clear();
    }
    sync_folder(folder_of(target_));
    return true;
}

bool OutputFile::commit(const std::vector<TextSpan>& text) {
    if (fd_ < 0) {
        fd_ = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0) return false;
    } else if (empty_first_ && ::ftruncate(fd_, 0) != 0) {
        return false;
    }
    const bool written = write_spans(fd_, text);
    if (replacing_) return written && put_in_place();
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    return written && closed;
}

}  // namespace tovrin
