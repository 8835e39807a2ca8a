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
};

// Whether both name one regular file. Nothing else counts as the same: a device or a
// folder is never the input.
inline bool same_file(const FileIdentity& a, const FileIdentity& b) {
    return a.regular && b.regular && a.volume == b.volume && a.index == b.index;
}

// What file the path leads to, links followed; false when there is none.
bool path_identity(const std::string& path, FileIdentity& identity);

}  // namespace tovrin
