// What tells one file from another, whatever name or link reaches it.
#pragma once

#include <cstdint>
#include <string>

namespace tovrin {

// Device and inode, or on Windows volume serial number and file index.
struct FileIdentity {
    uint64_t volume = 0;
    uint64_t index = 0;
    bool regular = false;  // a regular file, which can be recognised as the same
    // What the file held when it was looked at: its size, the time its content was
    // last changed and (POSIX) the time the file was last changed in any way, each in
    // the platform's own units, where the clock's finest step shows.
    uint64_t size = 0;
    int64_t modified = 0;
    int64_t changed = 0;
    int64_t accessed = 0;  // the time of last access, in the same units
    // Its permission bits (POSIX; 0 on Windows), and whether anyone may write it: a
    // write bit set, or on Windows no read-only attribute.
    uint32_t mode = 0;
    bool writable = true;
};

// Whether both name one regular file. Nothing else counts as the same: a device or a
// folder is never the input.
inline bool same_file(const FileIdentity& a, const FileIdentity& b) {
    return a.regular && b.regular && a.volume == b.volume && a.index == b.index;
}

// Whether `now` is the file `then` was, as it was then: same file, size and times.
inline bool same_unchanged(const FileIdentity& then, const FileIdentity& now) {
    return same_file(then, now) && then.size == now.size && then.modified == now.modified &&
           then.changed == now.changed;
}

// What file the path leads to, links followed; false when there is none.
bool path_identity(const std::string& path, FileIdentity& identity);

}  // namespace tovrin
