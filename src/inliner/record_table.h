// A growable array for the constant table and what goes with it.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>

namespace tovrin {

// Records of a trivially copyable type, in order, grown with realloc: a large table is
// extended where it lies where the system can do that, instead of being copied to a
// new block whose every page is touched again. A table of hundreds of thousands of
// records then costs about what it holds.
template <class T>
class RecordTable {
    static_assert(std::is_trivially_copyable_v<T>, "records are moved as bytes");

public:
    RecordTable() = default;
    RecordTable(const RecordTable&) = delete;
    RecordTable& operator=(const RecordTable&) = delete;
    ~RecordTable() { std::free(data_); }

    void push_back(const T& record) {
        if (size_ == capacity_) grow();
        new (data_ + size_) T(record);
        ++size_;
    }

    // Makes room for `capacity` records at once, where the system gives it: a table
    // that then never moves costs only the pages its records fill, while a large block
    // moved by realloc is slow to read again on some systems. Where the room is not
    // given, the table grows as it needs, as before.
    void try_reserve(size_t capacity) {
        if (capacity > capacity_ && capacity <= SIZE_MAX / sizeof(T)) resize_block(capacity);
    }

    // Gives back the room beyond the records (a large block shrinks where it lies).
    void shrink_to_fit() {
        if (size_ != 0 && size_ < capacity_) resize_block(size_);
    }

    // Forgets the records from index `size` on; their room stays for later ones.
    void truncate(size_t size) {
        if (size < size_) size_ = size;
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }

private:
    void grow() {
        const size_t capacity = capacity_ == 0 ? 64 : 2 * capacity_;
        if (capacity > SIZE_MAX / sizeof(T) || !resize_block(capacity)) throw std::bad_alloc();
    }

    // False, with the table as it was, when the system has no such block.
    bool resize_block(size_t capacity) {
        void* block = std::realloc(static_cast<void*>(data_), capacity * sizeof(T));
        if (block == nullptr) return false;
        data_ = static_cast<T*>(block);
        capacity_ = capacity;
        return true;
    }

    T* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

}  // namespace tovrin
