#include "posix_io.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "driver/run_process.h"
#include "driver/source_text.h"
#include "posix_file_calls.h"
#include "posix_interrupts.h"
#include "posix_open_folder.h"

namespace tovrin {

int64_t file_size(int fd) {
    off_t here = ::lseek(fd, 0, SEEK_CUR);
    if (here < 0) return -1;
    off_t end = ::lseek(fd, 0, SEEK_END);
    ::lseek(fd, here, SEEK_SET);
    return end;
}

bool prepare_process() {
    for (int fd = 0; fd <= 2; ++fd) {
        // Descriptors 0..fd-1 are open by now, so open() hands back `fd` itself. Else
        // the output file could take the place of standard output.
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF && ::open("/dev/null", O_RDWR) != fd) {
            return false;
        }
    }
    // A trace reader that quits early must not cost the output file.
    (void)::signal(SIGPIPE, SIG_IGN);
    install_interrupt_cleanup();
    return true;
}

std::vector<std::string> command_line(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

bool stdout_is_null_device() {
    struct stat out, null;
    return ::fstat(1, &out) == 0 && S_ISCHR(out.st_mode) && ::stat("/dev/null", &null) == 0 &&
           out.st_rdev == null.st_rdev;
}

bool write_fully(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<size_t>(n);
        } else if (n == 0 || !write_may_resume(fd)) {
            return false;
        }
    }
    return true;
}

bool write_may_resume(int fd) {
    if (errno == EINTR) return true;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
    pollfd p{fd, POLLOUT, 0};
    return ::poll(&p, 1, -1) >= 0 || errno == EINTR;
}

namespace {

Failure stdout_failure;

}  // namespace

// A reader that quit (a closed pipe) only costs the trace; any other failure is noted.
bool write_to_standard_output(void*, const char* data, size_t size) {
    if (write_fully(1, data, size)) return true;
    if (errno != EPIPE && !stdout_failure.failed()) {
        stdout_failure = Failure("write", errno);
    }
    return false;
}

Failure standard_output_failure() {
    return stdout_failure;
}

void say(const char* message, const char* path) {
    // No allocation here: this also reports that memory ran out.
    write_fully(1, message, std::strlen(message));
    if (path != nullptr) write_fully(1, path, std::strlen(path));
}

#if defined(MAP_ANONYMOUS) && defined(MADV_HUGEPAGE)
namespace {

constexpr size_t HUGE_PAGE = size_t{2} << 20;

size_t round_up(size_t size, size_t unit) {
    return (size + unit - 1) / unit * unit;
}

}  // namespace
#endif

int64_t measured_size(void* file) {
    return file_size(*static_cast<int*>(file));
}

int64_t read_some(void* file, char* buffer, size_t size, Failure& failure) {
    // Darwin fails a read of more than INT_MAX bytes at once.
    constexpr size_t MOST = size_t{1} << 30;
    if (size > MOST) size = MOST;
    const int fd = *static_cast<int*>(file);
    bool made_blocking = false;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        // Every descriptor read here was opened by this program, the non-blocking ones
        // only so that the open could not wait on a FIFO. A regular file reads the same
        // either way on most systems; where a read would wait, the descriptor is made
        // blocking and read again, once: this spares two calls for every file elsewhere.
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && !made_blocking && make_blocking(fd)) {
            made_blocking = true;
            continue;
        }
        failure = failure_of("read");
        return n;
    }
}

// Huge pages for the input block make reading into it, and every pass over it, cost
// far fewer page faults and address translations (Linux).
char* map_block(size_t capacity, void*& mapping, size_t& mapped) {
#if defined(MAP_ANONYMOUS) && defined(MADV_HUGEPAGE)
    if (capacity > SIZE_MAX - 2 * HUGE_PAGE) return nullptr;
    const size_t length = round_up(capacity, HUGE_PAGE) + HUGE_PAGE;
    void* area =
        ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) return nullptr;
    const uintptr_t address = reinterpret_cast<uintptr_t>(area);
    char* block = static_cast<char*>(area) + (round_up(address, HUGE_PAGE) - address);
    // Only a hint: without huge pages the block works the same, more slowly.
    (void)::madvise(block, round_up(capacity, HUGE_PAGE), MADV_HUGEPAGE);
    mapping = area;
    mapped = length;
    return block;
#else
    (void)capacity;
    (void)mapping;
    (void)mapped;
    return nullptr;
#endif
}

void unmap_block(void* mapping, size_t mapped) {
    ::munmap(mapping, mapped);
}

SourceText::Status SourceText::read_path(const char* path, FileIdentity& identity,
                                         bool only_regular) {
    // Opening a FIFO waits for a writer unless non-blocking; a device may wait as well.
    const int flags = only_regular ? O_NONBLOCK | O_NOCTTY : 0;
    return read_opened(::open(path, O_RDONLY | O_CLOEXEC | flags), identity, only_regular);
}

SourceText::Status SourceText::read_standard_input() {
    int fd = STDIN_FILENO;
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        // The system has no code for a folder read from.
        failure_ = S_ISDIR(st.st_mode) ? Failure("read", 0) : failure_of("read");
        return READ_FAILED;
    }
    return read_all(&fd, -1);
}

SourceText::Status SourceText::read_regular_file_in(const FolderHandle& folder,
                                                    const std::string& name,
                                                    FileIdentity& identity) {
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW;
    const int fd = ::openat(folder->fd, name.c_str(), flags);
    // A link found in a folder is not followed, so it is no regular file to read.
    if (fd < 0 && errno == ELOOP) {
        failure_ = not_a_regular_file();
        return READ_FAILED;
    }
    return read_opened(fd, identity, true);
}

SourceText::Status SourceText::read_opened(int fd, FileIdentity& identity, bool only_regular) {
    if (fd < 0) {
        failure_ = failure_of("open");
        // A file that is there but may not be read is told from one that is not there.
        const int code = failure_.code();
        return code == ENOENT || code == ENOTDIR ? OPEN_FAILED : READ_FAILED;
    }
    struct stat st;
    Status status = READ_FAILED;
    if (::fstat(fd, &st) != 0) {
        failure_ = failure_of("read");
    } else if (S_ISDIR(st.st_mode)) {
        // The system has no code for a folder opened for reading.
        failure_ = Failure("read", 0);
    } else if (only_regular && !S_ISREG(st.st_mode)) {
        failure_ = not_a_regular_file();
    } else {
        identity = identity_of(st);
        // A regular file just opened is read from its start, so its size is known.
        status = read_all(&fd, S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : -1);
    }
    ::close(fd);
    return status;
}

}  // namespace tovrin
