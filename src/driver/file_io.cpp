#include "driver/file_io.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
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

namespace {

// Blocks of this size or more get a mapping of their own, backed by huge pages where
// the system offers them: reading into such a block, and every pass over it, then
// costs far fewer page faults and address translations.
constexpr size_t LARGE_BLOCK = size_t{4} << 20;
constexpr size_t HUGE_PAGE = size_t{2} << 20;

size_t round_up(size_t size, size_t unit) {
    return (size + unit - 1) / unit * unit;
}

}  // namespace

void back_heap_with_huge_pages() {
    // Blocks below this size come from the heap; larger ones get mappings of their own.
    constexpr size_t HEAP_BLOCK_LIMIT = size_t{32} << 20;
    // What the heap grows by beyond each request, all of it on huge pages.
    constexpr size_t HEAP_STEP = size_t{64} << 20;
    if (::mallopt(M_MMAP_THRESHOLD, HEAP_BLOCK_LIMIT) == 0 ||
        ::mallopt(M_TRIM_THRESHOLD, 2 * HEAP_STEP) == 0 || ::mallopt(M_TOP_PAD, HEAP_STEP) == 0) {
        return;
    }
    // Larger than what the heap has left at start-up, so the heap grows by a step
    // and the block lies at the start of the new part.
    void* probe = std::malloc(size_t{1} << 20);
    if (probe == nullptr) return;
    const uintptr_t probe_address = reinterpret_cast<uintptr_t>(probe);
    char* const top = static_cast<char*>(::sbrk(0));
    const uintptr_t top_address = reinterpret_cast<uintptr_t>(top);
    // Only where the block lies in the heap's new part; an allocator that does not
    // grow the heap this way gets no advice.
    if (probe_address < top_address && top_address - probe_address <= 2 * HEAP_STEP) {
        char* const first =
            static_cast<char*>(probe) + (round_up(probe_address, HUGE_PAGE) - probe_address);
        char* const end = top - top_address % HUGE_PAGE;
        if (first < end) (void)::madvise(first, static_cast<size_t>(end - first), MADV_HUGEPAGE);
    }
    std::free(probe);
}

SourceText::~SourceText() {
    release();
}

void SourceText::release() {
    if (mapped_ != 0) {
        ::munmap(mapping_, mapped_);
    } else {
        std::free(data_);
    }
    data_ = nullptr;
    mapping_ = nullptr;
    mapped_ = 0;
}

bool SourceText::reserve(size_t capacity) {
    if (capacity < LARGE_BLOCK && mapped_ == 0) {
        char* grown = static_cast<char*>(std::realloc(data_, capacity));
        if (grown == nullptr) return false;
        data_ = grown;
        capacity_ = capacity;
        return true;
    }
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

OutputFile::~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
    discard_temporary();
}

void OutputFile::discard_temporary() {
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

namespace {

// Writes the spans in order, a batch of them a `writev`, straight from where they
// are: the kernel copies each byte once, where gathering short spans in a block of
// our own first would copy it twice. Every call but the last ends on a page boundary
// of the file, the bytes of a batch past its last boundary going out with the next
// batch: over an old file's pages that are no longer cached, a write that covers
// whole pages never waits for the old ones to be read.
class SpanWriter {
public:
    explicit SpanWriter(int fd) : fd_(fd) {}

    bool write(const std::vector<TextSpan>& spans) {
        for (const TextSpan& span : spans) {
            if (span.size == 0) continue;
            batch_[count_++] = iovec{const_cast<char*>(span.data), span.size};
            bytes_ += span.size;
            if (count_ == BATCH && !flush(false)) return false;
        }
        return flush(true);
    }

private:
    static constexpr size_t PAGE = 4096;
    static constexpr int BATCH = 1024;  // the most one writev takes on Linux

    // Writes the batch, or for all but the last batch its part up to the last page
    // boundary it reaches, and keeps the rest for the next batch.
    bool flush(bool last) {
        // Past the last page boundary the batch reaches; a batch that reaches none
        // (after a flush that could not stop on one) goes whole.
        const size_t past_boundary = last ? 0 : (written_ + bytes_) % PAGE;
        size_t send = past_boundary < bytes_ ? bytes_ - past_boundary : bytes_;
        int whole = 0;  // entries sent whole; then `part` bytes of the next one
        size_t sum = 0;
        while (whole < count_ && sum + batch_[whole].iov_len <= send) {
            sum += batch_[whole++].iov_len;
        }
        if (whole == 0) {
            // The boundary falls in the first entry: stopping there would free no room
            // in the batch, so all of it goes.
            send = bytes_;
            whole = count_;
            sum = bytes_;
        }
        const size_t part = send - sum;
        iovec rest{};
        if (part != 0) {
            rest = iovec{static_cast<char*>(batch_[whole].iov_base) + part,
                         batch_[whole].iov_len - part};
            batch_[whole].iov_len = part;
        }
        const int sent = whole + (part != 0 ? 1 : 0);
        if (!write_all(batch_, sent)) return false;
        int kept = 0;
        if (part != 0) batch_[kept++] = rest;
        for (int i = sent; i < count_; ++i) batch_[kept++] = batch_[i];
        count_ = kept;
        bytes_ -= send;
        written_ += send;
        return true;
    }

    bool write_all(iovec* iov, int count) {
        while (count > 0) {
            const ssize_t n = ::writev(fd_, iov, count);
            if (n < 0 && write_may_resume(fd_)) continue;
            if (n <= 0) return false;
            size_t done = static_cast<size_t>(n);
            while (count > 0 && done >= iov->iov_len) {
                done -= iov->iov_len;
                ++iov;
                --count;
            }
            if (count > 0) {
                iov->iov_base = static_cast<char*>(iov->iov_base) + done;
                iov->iov_len -= done;
            }
        }
        return true;
    }

    int fd_;
    iovec batch_[BATCH];
    int count_ = 0;
    size_t bytes_ = 0;  // in the batch
    uint64_t written_ = 0;
};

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
    // An existing file is not emptied here: its old pages are overwritten where
    // they are, which is far cheaper than freeing them and taking new ones, and
    // the file is cut to the new length once the text is written. Until then, a
    // run that fails keeps the old content whole.
    fd_ = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) return false;
    struct stat opened;
    cut_to_length_ = ::fstat(fd_, &opened) == 0 && S_ISREG(opened.st_mode);
    return true;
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

bool OutputFile::commit(const std::vector<TextSpan>& text) {
    bool written = SpanWriter(fd_).write(text);
    // After a failed write the file ends where the text reached, as it would had it
    // been emptied first: no old bytes follow the new ones.
    if (cut_to_length_) {
        const off_t reached = ::lseek(fd_, 0, SEEK_CUR);
        written = reached >= 0 && ::ftruncate(fd_, reached) == 0 && written;
    }
    if (written && !temporary_.empty()) written = ::fsync(fd_) == 0;
    written = ::close(fd_) == 0 && written;
    fd_ = -1;
    if (!written || temporary_.empty()) return written;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) return false;
    temporary_.clear();
    return true;
}

}  // namespace tovrin
