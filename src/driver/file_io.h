// File handling of the tovrin command: reading the input whole, the standard
// descriptors and messages.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "inliner/trace_sink.h"

namespace tovrin {

// Size of the open file `fd` measured by seeking to its end, with the position left
// as it was; -1 when the descriptor cannot seek (a pipe, a terminal).
int64_t file_size(int fd);

// Gives descriptors 0, 1 and 2 the null device where they are closed, so that no
// file opened later takes the place of a standard stream. False when the null device
// cannot be opened for one of them.
bool guard_standard_descriptors();

// Writes the whole buffer to `fd`, resuming after short writes, interrupted calls and
// a full non-blocking descriptor. Returns false when the descriptor fails.
bool write_fully(int fd, const char* data, size_t size);

// After a write to `fd` that failed with errno set: whether to write again, because
// the call was interrupted or the non-blocking descriptor was full and now has room.
bool write_may_resume(int fd);

// A trace sink that writes each line to the descriptor `*fd` (which must outlive the
// sink) with one write, resumed after a short one.
TraceSink trace_to_descriptor(const int* fd);

// True when standard output is the null device, where nobody can read the trace.
bool stdout_is_null_device();

// Writes a message to standard output; a failing standard output loses it.
void say(const char* message, const char* path = nullptr);

// A zero-terminated text read whole from a descriptor, into one block that grows as
// needed (a regular file's size is known at once, so its block fits it exactly).
class SourceText {
public:
    enum Status { READ_OK, READ_FAILED, READ_NO_MEMORY };

    SourceText() = default;
    SourceText(const SourceText&) = delete;
    SourceText& operator=(const SourceText&) = delete;
    ~SourceText();

    // Reads until the end of the input or its first zero byte, which ends the text.
    Status read_from(int fd);

    const char* data() const { return data_; }
    // Where the terminating zero stands: the text holds no zero byte before it.
    size_t size() const { return size_; }

private:
    bool reserve(size_t capacity);
    bool reserve_mapped(size_t capacity);
    void release();

    char* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
    void* mapping_ = nullptr;  // a large block's own mapping, if it has one
    size_t mapped_ = 0;
};

}  // namespace tovrin
