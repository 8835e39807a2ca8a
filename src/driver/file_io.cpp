#include "driver/file_io.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace tovrin {

int64_t file_size(int fd) {
    off_t here = ::lseek(fd, 0, SEEK_CUR);
    if (here < 0) return -1;
    off_t end = ::lseek(fd, 0, SEEK_END);
    ::lseek(fd, here, SEEK_SET);
    return end;
}

bool guard_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        // Descriptors 0..fd-1 are open by now, so open() hands back `fd` itself.
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF && ::open("/dev/null", O_RDWR) != fd) {
            return false;
        }
    }
    return true;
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

bool write_to_descriptor(void* fd, const char* data, size_t size) {
    return write_fully(*static_cast<const int*>(fd), data, size);
}

}  // namespace

TraceSink trace_to_descriptor(const int* fd) {
    return TraceSink::to_writer(write_to_descriptor, const_cast<int*>(fd));
}

void say(const char* message, const char* path) {
    // No allocation here: this also reports that memory ran out.
    write_fully(1, message, std::strlen(message));
    if (path != nullptr) write_fully(1, path, std::strlen(path));
}

#if defined(MAP_ANONYMOUS) && defined(MADV_HUGEPAGE)
#define TOVRIN_HUGE_PAGE_BLOCKS 1

namespace {

// Blocks of this size or more get a mapping of their own, advised for huge pages
// where the system offers them (Linux): reading into such a block, and every pass
// over it, then costs far fewer page faults and address translations.
constexpr size_t LARGE_BLOCK = size_t{4} << 20;
constexpr size_t HUGE_PAGE = size_t{2} << 20;

size_t round_up(size_t size, size_t unit) {
    return (size + unit - 1) / unit * unit;
}

}  // namespace
#endif

SourceText::~SourceText() {
    release();
}

void SourceText::release() {
#if defined(TOVRIN_HUGE_PAGE_BLOCKS)
    if (mapped_ != 0) {
        ::munmap(mapping_, mapped_);
    } else {
        std::free(data_);
    }
#else
    std::free(data_);
#endif
    data_ = nullptr;
    mapping_ = nullptr;
    mapped_ = 0;
}

bool SourceText::reserve(size_t capacity) {
#if defined(TOVRIN_HUGE_PAGE_BLOCKS)
    if (capacity >= LARGE_BLOCK || mapped_ != 0) return reserve_mapped(capacity);
#endif
    char* grown = static_cast<char*>(std::realloc(data_, capacity));
    if (grown == nullptr) return false;
    data_ = grown;
    capacity_ = capacity;
    return true;
}

#if defined(TOVRIN_HUGE_PAGE_BLOCKS)
bool SourceText::reserve_mapped(size_t capacity) {
    if (capacity > SIZE_MAX - 2 * HUGE_PAGE) return false;
    const size_t length = round_up(capacity, HUGE_PAGE) + HUGE_PAGE;
    void* mapping =
        ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) return false;
    const uintptr_t address = reinterpret_cast<uintptr_t>(mapping);
    char* block = static_cast<char*>(mapping) + (round_up(address, HUGE_PAGE) - address);
    // Only a hint: without huge pages the block works the same, more slowly.
    (void)::madvise(block, round_up(capacity, HUGE_PAGE), MADV_HUGEPAGE);
    if (size_ != 0) std::memcpy(block, data_, size_);
    release();
    data_ = block;
    mapping_ = mapping;
    mapped_ = length;
    capacity_ = capacity;
    return true;
}
#endif

SourceText::Status SourceText::read_from(int fd) {
    // A measured size fills the block exactly; a pipe or device starts small and
    // doubles. A file that grows while it is read grows the block the same way.
    const int64_t measured = file_size(fd);
    const size_t first = measured > 0 && static_cast<uint64_t>(measured) < SIZE_MAX / 2
                             ? static_cast<size_t>(measured) + 1
                             : size_t{1} << 16;
    if (!reserve(first)) return READ_NO_MEMORY;
    for (;;) {
        // A full block first takes a small read aside, so that a file of exactly the
        // measured size costs no larger block.
        char probe[4096];
        const bool full = size_ + 1 == capacity_;
        ssize_t n =
            ::read(fd, full ? probe : data_ + size_, full ? sizeof probe : capacity_ - 1 - size_);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return READ_FAILED;
        if (n == 0) break;
        const size_t got = static_cast<size_t>(n);
        if (full) {
            if (capacity_ > SIZE_MAX / 2 || !reserve(std::max(capacity_ * 2, size_ + got + 1))) {
                return READ_NO_MEMORY;
            }
            std::memcpy(data_ + size_, probe, got);
        }
        // The first zero byte ends the text; nothing after it is needed.
        const char* zero = static_cast<const char*>(std::memchr(data_ + size_, 0, got));
        if (zero != nullptr) {
            size_ = static_cast<size_t>(zero - data_);
            break;
        }
        size_ += got;
    }
    data_[size_] = '\0';
    return READ_OK;
}

}  // namespace tovrin
