#include "driver/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "inliner/trace_sink.h"

namespace tovrin {

int64_t file_size(int fd) {
    off_t here = ::lseek(fd, 0, SEEK_CUR);
    if (here < 0) return -1;
    off_t end = ::lseek(fd, 0, SEEK_END);
    ::lseek(fd, here, SEEK_SET);
    return end;
}

void guard_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        // Descriptors 0..fd-1 are open by now, so open() hands back `fd` itself.
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) ::open("/dev/null", O_RDWR);
    }
}

bool stdout_is_null_device() {
    struct stat out, null;
    return ::fstat(1, &out) == 0 && S_ISCHR(out.st_mode) && ::stat("/dev/null", &null) == 0 &&
           out.st_rdev == null.st_rdev;
}

void say(const char* message, const char* path) {
    // No allocation here: this also reports that memory ran out.
    write_fully(1, message, std::strlen(message));
    if (path != nullptr) write_fully(1, path, std::strlen(path));
}

SourceText::~SourceText() {
    std::free(data_);
}

bool SourceText::reserve(size_t capacity) {
    char* grown = static_cast<char*>(std::realloc(data_, capacity));
    if (grown == nullptr) return false;
    data_ = grown;
    capacity_ = capacity;
    return true;
}

SourceText::Status SourceText::read_from(int fd) {
    // A measured size fills the block exactly; a pipe or device starts small and
    // doubles. A file that grows while it is read grows the block the same way.
    const int64_t measured = file_size(fd);
    const size_t first = measured > 0 && static_cast<uint64_t>(measured) < SIZE_MAX / 2
                             ? static_cast<size_t>(measured) + 1
                             : size_t{1} << 16;
    if (!reserve(first)) return READ_NO_MEMORY;
    for (;;) {
        if (size_ + 1 == capacity_) {
            // The block is full: look for more before growing, so that a file of
            // exactly the measured size costs no larger block.
            char probe[4096];
            ssize_t n = ::read(fd, probe, sizeof probe);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return READ_FAILED;
            if (n == 0) break;
            if (capacity_ > SIZE_MAX / 2 || !reserve(capacity_ * 2)) return READ_NO_MEMORY;
            std::memcpy(data_ + size_, probe, static_cast<size_t>(n));
            const char* zero = static_cast<const char*>(std::memchr(data_ + size_, 0, n));
            if (zero != nullptr) {
                size_ = static_cast<size_t>(zero - data_);
                break;
            }
            size_ += static_cast<size_t>(n);
            continue;
        }
        ssize_t n = ::read(fd, data_ + size_, capacity_ - 1 - size_);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return READ_FAILED;
        if (n == 0) break;
        // The first zero byte ends the text; nothing after it is needed.
        const char* zero = static_cast<const char*>(std::memchr(data_ + size_, 0, n));
        if (zero != nullptr) {
            size_ = static_cast<size_t>(zero - data_);
            break;
        }
        size_ += static_cast<size_t>(n);
    }
    data_[size_] = '\0';
    return READ_OK;
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
    discard_temporary();
}

void OutputFile::discard_temporary() {
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

bool OutputFile::open(const char* path, const struct stat& input) {
    struct stat output;
    if (S_ISREG(input.st_mode) && ::stat(path, &output) == 0 && S_ISREG(output.st_mode) &&
        output.st_dev == input.st_dev && output.st_ino == input.st_ino) {
        // Write beside the file a symbolic link points to, so the link survives.
        char* resolved = ::realpath(path, nullptr);
        if (resolved == nullptr) return false;
        std::string target(resolved);
        std::free(resolved);
        return open_replacement(target, input);
    }
    fd_ = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return fd_ >= 0;
}

bool OutputFile::open_replacement(const std::string& target, const struct stat& input) {
    size_t slash = target.rfind('/');
    std::string pattern = target.substr(0, slash + 1) + "." + target.substr(slash + 1) + ".XXXXXX";
    fd_ = ::mkstemp(&pattern[0]);
    if (fd_ < 0) return false;
    temporary_ = pattern;
    target_ = target;
    // Ownership may be beyond this user's power to keep; the permission bits are not.
    if (::fchown(fd_, input.st_uid, input.st_gid) != 0) {
        // Keeping the caller as owner is the best left; nothing to undo.
    }
    return ::fchmod(fd_, input.st_mode & 07777) == 0 && ::fcntl(fd_, F_SETFD, FD_CLOEXEC) == 0;
}

bool OutputFile::commit(const std::string& text) {
    bool written = write_fully(fd_, text.data(), text.size());
    if (written && !temporary_.empty()) written = ::fsync(fd_) == 0;
    written = ::close(fd_) == 0 && written;
    fd_ = -1;
    if (!written || temporary_.empty()) return written;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) return false;
    temporary_.clear();
    return true;
}

}  // namespace tovrin
