// What each platform's layer provides for reading the input whole (source_text.cpp).
// `file` is the platform's own handle of an open file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tovrin {

// Blocks of this size or more may get a mapping of their own (see map_block).
constexpr size_t LARGE_BLOCK = size_t{4} << 20;

// The size of the open file, measured without moving its position; -1 when it
// cannot be measured (a pipe, a terminal).
int64_t measured_size(void* file);

// Reads at most `size` bytes into `buffer`: the count read, 0 at the end, -1 on an
// error. Resumes by itself after an interrupted call.
int64_t read_some(void* file, char* buffer, size_t size);

// A block of at least `capacity` bytes with a mapping of its own, advised for huge
// pages where the system offers them (`mapping` and `mapped` to give to unmap_block);
// nullptr where the platform has no such blocks or the mapping fails.
char* map_block(size_t capacity, void*& mapping, size_t& mapped);
void unmap_block(void* mapping, size_t mapped);

}  // namespace tovrin
