#include "driver/file_io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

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

namespace {

// What a SIGBUS handler needs once a mapped input shrank under the run: the message
// and the temporary file to remove, kept where a signal handler may read them.
const char* shrunk_input_path = nullptr;
char temporary_to_remove[4096];

void on_input_shrunk(int) {
    if (temporary_to_remove[0] != '\0') ::unlink(temporary_to_remove);
    say("Can not read file:", shrunk_input_path);
    ::_exit(1);
}

}  // namespace

SourceText::~SourceText() {
    if (mapped_ != 0) {
        ::munmap(data_, mapped_);
    } else {
        std::free(data_);
    }
}

SourceText::Status SourceText::read_from(int fd, const struct stat& input, const char* path) {
    if (S_ISREG(input.st_mode) && input.st_size > 0) {
        Status status = map(fd, static_cast<size_t>(input.st_size), path);
        if (status != READ_FAILED) return status;
    }
    return read_stream(fd);
}

// Maps the file over a zero-filled area one byte longer, so that a zero byte always
// follows it, even when the file fills its last page.
SourceText::Status SourceText::map(int fd, size_t size, const char* path) {
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    const size_t length = (size / page + 1) * page;
    void* area = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) return errno == ENOMEM ? READ_NO_MEMORY : READ_FAILED;
    if (::mmap(area, size, PROT_READ, MAP_PRIVATE | MAP_FIXED | MAP_POPULATE, fd, 0) ==
        MAP_FAILED) {
        ::munmap(area, length);
        return READ_FAILED;  // read it instead
    }
    data_ = static_cast<char*>(area);
    mapped_ = length;
    shrunk_input_path = path;
    struct sigaction action = {};
    action.sa_handler = on_input_shrunk;
    ::sigaction(SIGBUS, &action, nullptr);
    return READ_OK;
}

bool SourceText::reserve(size_t capacity) {
    char* grown = static_cast<char*>(std::realloc(data_, capacity));
    if (grown == nullptr) return false;
    data_ = grown;
    capacity_ = capacity;
    return true;
}

SourceText::Status SourceText::read_stream(int fd) {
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
    temporary_to_remove[0] = '\0';
}

namespace {

// Writes every span in order. Short spans are gathered in a staging block first,
// for the kernel copies many small pieces much more slowly than one large one;
// long spans go out from where they are, without a copy.
bool write_spans(int fd, const std::vector<TextSpan>& spans) {
    constexpr size_t STAGING = size_t{1} << 20;
    constexpr size_t LONG_SPAN = size_t{64} << 10;
    std::unique_ptr<char[]> staging;
    size_t staged = 0;
    auto flush = [&] {
        const bool ok = write_fully(fd, staging.get(), staged);
        staged = 0;
        return ok;
    };
    for (const TextSpan& span : spans) {
        if (span.size >= LONG_SPAN) {
            if (!flush() || !write_fully(fd, span.data, span.size)) return false;
            continue;
        }
        if (staging == nullptr) staging.reset(new char[STAGING]);
        if (staged + span.size > STAGING && !flush()) return false;
        std::memcpy(staging.get() + staged, span.data, span.size);
        staged += span.size;
    }
    return flush();
}

}  // namespace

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
    if (pattern.size() < sizeof temporary_to_remove) {
        std::memcpy(temporary_to_remove, pattern.c_str(), pattern.size() + 1);
    }
    // Ownership may be beyond this user's power to keep; the permission bits are not.
    if (::fchown(fd_, input.st_uid, input.st_gid) != 0) {
        // Keeping the caller as owner is the best left; nothing to undo.
    }
    return ::fchmod(fd_, input.st_mode & 07777) == 0 && ::fcntl(fd_, F_SETFD, FD_CLOEXEC) == 0;
}

bool OutputFile::commit(const std::vector<TextSpan>& text) {
    bool written = write_spans(fd_, text);
    if (written && !temporary_.empty()) written = ::fsync(fd_) == 0;
    written = ::close(fd_) == 0 && written;
    fd_ = -1;
    if (!written || temporary_.empty()) return written;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) return false;
    temporary_.clear();
    temporary_to_remove[0] = '\0';
    return true;
}

}  // namespace tovrin
