// Reading the input whole, on every platform; source_text.h names what each
// platform's layer provides for it.
#include "driver/source_text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tovrin {

SourceText::~SourceText() {
    release();
}

void SourceText::release() {
    if (mapped_ != 0) {
        unmap_block(mapping_, mapped_);
    } else {
        std::free(data_);
    }
    data_ = nullptr;
    mapping_ = nullptr;
    mapped_ = 0;
}

bool SourceText::reserve(size_t capacity) {
    if (capacity >= LARGE_BLOCK || mapped_ != 0) {
        void* mapping = nullptr;
        size_t mapped = 0;
        char* block = map_block(capacity, mapping, mapped);
        if (block != nullptr) {
            if (size_ != 0) std::memcpy(block, data_, size_);
            release();
            data_ = block;
            mapping_ = mapping;
            mapped_ = mapped;
            capacity_ = capacity;
            return true;
        }
        if (mapped_ != 0) return false;
    }
    char* grown = static_cast<char*>(std::realloc(data_, capacity));
    if (grown == nullptr) return false;
    data_ = grown;
    capacity_ = capacity;
    return true;
}

SourceText::Status SourceText::read_all(void* file, int64_t size) {
    // A measured size fills the block exactly; a pipe or device starts small and
    // doubles. A file that grows while it is read grows the block the same way.
    const int64_t measured = size >= 0 ? size : measured_size(file);
    const size_t first = measured > 0 && static_cast<uint64_t>(measured) < SIZE_MAX / 2
                             ? static_cast<size_t>(measured) + 1
                             : size_t{1} << 16;
    if (!reserve(first)) return READ_NO_MEMORY;
    for (;;) {
        // A full block first takes a small read aside, so that a file of exactly the
        // measured size costs no larger block.
        char probe[4096];
        const bool full = size_ + 1 == capacity_;
        const int64_t n = read_some(file, full ? probe : data_ + size_,
                                    full ? sizeof probe : capacity_ - 1 - size_, failure_);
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
        const char* zero = zero_ends_text_
                               ? static_cast<const char*>(std::memchr(data_ + size_, 0, got))
                               : nullptr;
        if (zero != nullptr) {
            size_ = static_cast<size_t>(zero - data_);
            stopped_at_zero_ = true;
            break;
        }
        size_ += got;
    }
    data_[size_] = '\0';
    return READ_OK;
}

}  // namespace tovrin
