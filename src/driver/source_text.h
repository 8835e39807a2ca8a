// The input read whole, and what each platform provides for reading it
// (source_text.cpp reads on top of either).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "driver/failure.h"
#include "driver/file_identity.h"
#include "driver/folder.h"

namespace tovrin {

// A zero-terminated text read whole from a file, into one block that grows as needed
// (a regular file's size is known at once, so its block fits it exactly).
class SourceText {
public:
    enum Status { READ_OK, OPEN_FAILED, READ_FAILED, READ_NO_MEMORY };

    SourceText() = default;
    SourceText(const SourceText&) = delete;
    SourceText& operator=(const SourceText&) = delete;
    ~SourceText();

    // Reads the file at `path` until its end or its first zero byte, which ends the
    // text, and tells what file it was. A folder cannot be read.
    Status read_file(const char* path, FileIdentity& identity) {
        return read_path(path, identity, false);
    }
    // As read_file, for a regular file only: anything else at `path` (a FIFO, a socket,
    // a device) fails at once with not_a_regular_file(), without ever waiting on it. A
    // symbolic link at `path` is followed.
    Status read_regular_file(const char* path, FileIdentity& identity) {
        return read_path(path, identity, true);
    }

    // As read_file, for standard input, from where it stands to its end; a failure is
    // one to read, never to open.
    Status read_standard_input();

    // As read_regular_file, for the entry `name` of `folder`: a symbolic link there is
    // not followed and fails as no regular file.
    Status read_regular_file_in(const FolderHandle& folder, const std::string& name,
                                FileIdentity& identity);

    // Before a read: the text is every byte of the file, a zero byte going on like any
    // other, so that data() may hold zero bytes before size() (a file copied as it is).
    void keep_zero_bytes() { zero_ends_text_ = false; }

    const char* data() const { return data_; }
    // Where the terminating zero stands: unless keep_zero_bytes() was asked for, the
    // text holds no zero byte before it.
    size_t size() const { return size_; }
    // Whether the text ended at a zero byte of the file rather than at its end.
    bool stopped_at_zero() const { return stopped_at_zero_; }
    // Why the file could not be opened or read (OPEN_FAILED, READ_FAILED).
    const Failure& failure() const { return failure_; }

private:
    // Each platform's reading of the file at `path`.
    Status read_path(const char* path, FileIdentity& identity, bool only_regular);
    // POSIX: reads the file open on `fd` (or tells why it could not be opened), and
    // closes it.
    Status read_opened(int fd, FileIdentity& identity, bool only_regular);
    // `size`: the file's size where the caller knows it already, else -1.
    Status read_all(void* file, int64_t size);
    bool reserve(size_t capacity);
    void release();

    char* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
    void* mapping_ = nullptr;  // a large block's own mapping, if it has one
    size_t mapped_ = 0;
    bool stopped_at_zero_ = false;
    bool zero_ends_text_ = true;
    Failure failure_;
};

// ---- What each platform provides for reading the input whole ----
// `file` is the platform's own handle of an open file.

// Blocks of this size or more may get a mapping of their own (see map_block).
constexpr size_t LARGE_BLOCK = size_t{4} << 20;

// The size of the open file, measured without moving its position; -1 when it
// cannot be measured (a pipe, a terminal).
int64_t measured_size(void* file);

// Reads at most `size` bytes into `buffer`: the count read, 0 at the end, -1 on an
// error, told in `failure`. Resumes by itself after an interrupted call.
int64_t read_some(void* file, char* buffer, size_t size, Failure& failure);

// A block of at least `capacity` bytes with a mapping of its own, advised for huge
// pages where the system offers them (`mapping` and `mapped` to give to unmap_block);
// nullptr where the platform has no such blocks or the mapping fails.
char* map_block(size_t capacity, void*& mapping, size_t& mapped);
void unmap_block(void* mapping, size_t mapped);

}  // namespace tovrin
