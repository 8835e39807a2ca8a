// Descriptor helpers of the POSIX platform layer, shared by its files and its tests.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tovrin {

// Size of the open file `fd` measured by seeking to its end, with the position left
// as it was; -1 when the descriptor cannot seek (a pipe, a terminal).
int64_t file_size(int fd);

// Writes the whole buffer to `fd`, resuming after short writes, interrupted calls and
// a full non-blocking descriptor. Returns false when the descriptor fails.
bool write_fully(int fd, const char* data, size_t size);

// After a write to `fd` that failed with errno set: whether to write again, because
// the call was interrupted or the non-blocking descriptor was full and now has room.
bool write_may_resume(int fd);

}  // namespace tovrin
