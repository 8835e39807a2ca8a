// The system calls of the POSIX output files, each wrapped once, and the helpers for
// the paths they take. Every function that fails leaves errno telling why.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/failure.h"
#include "driver/file_identity.h"

namespace tovrin {

// What file a stat describes.
FileIdentity identity_of(const struct stat& st);

// The failure of the call just made, in the step `doing`, with errno as the system
// left it.
Failure failure_of(const char* doing);

// The folder a path lies in, and its last component.
std::string folder_of(const std::string& path);
std::string base_of(const std::string& path);

// Follows the symbolic links that `path` itself names, as the system would, to the
// path of the entry they end at, which need not exist. False for a loop.
bool follow_links(const char* path, std::string& followed);

mode_t current_umask();

// Gives the unnamed file open on `fd` the name `name` in `folder`.
bool link_unnamed(int fd, int folder, const std::string& name);

// Makes what was written to `fd` reach the disk: on macOS fsync stops at the drive's
// cache, F_FULLFSYNC does not.
bool sync_file(int fd);

// One sync of the file system of `fd` for everything written on it, where the system
// offers that and reports its failures (Linux from 5.8 on); false elsewhere.
bool sync_file_system(int fd);

// Whether a failure to make a file in a folder is the folder's refusal (it may not
// be written), after which an existing writable file may still be written in place.
bool refused_by_folder(int error);

// Whether the system will refuse to rename another file over `file` (open on `fd`) in
// `folder`: a folder with the sticky bit where this user owns neither, or a file
// mounted on its own over the entry.
bool rename_refused(int folder, int fd, const struct stat& file);

// Copies the extended attributes of the file open on `from`, POSIX ACLs among them,
// to the file open on `to`. An attribute the file system or this user cannot set is
// left behind, as the owner is; any other failure to copy one is a failure.
bool copy_attributes(int from, int to);

// Sets aside room for `size` bytes in the open file before any of its bytes is
// overwritten, so that a full disk is found while the file is still whole. Where the
// file system cannot reserve room, writing goes on without.
bool reserve_room(int fd, uint64_t size);

// Writes the spans in order to `fd`, resuming after short writes; false on failure.
bool write_spans(int fd, const std::vector<std::string_view>& spans);

uint64_t size_of(const std::vector<std::string_view>& spans);

bool lock_exclusive(int fd);

// Clears O_NONBLOCK, with which a file that might be a FIFO was opened.
bool make_blocking(int fd);

}  // namespace tovrin
