// Where the result goes, and how an existing output is replaced.
#pragma once

#include <string>
#if !defined(_WIN32)
#include <sys/stat.h>
#endif
#include <vector>

#include "driver/file_io.h"
#include "inliner/constant_inliner.h"

namespace tovrin {

// The output path of one run. At every moment the path holds its old content (or does
// not exist, if it did not) or the whole result:
//
// - The path is looked at once, in open(): a symbolic link it names is followed to
//   the entry it ends at, and that entry's folder is opened (POSIX); every later step
//   works on that folder, so a path changed during the run cannot lead the result
//   elsewhere, and a link that takes the entry's place later is replaced, not followed.
// - A regular output (new, or existing with one link) gets the result in a new file
//   in its folder, which replaces the path only once it is written whole and synced.
//   An existing file's permission bits, extended attributes (and owner, where the
//   process may set it) are kept. Where the system offers an unnamed file (Linux
//   O_TMPFILE), the new file has no name until complete; a new output then gets its
//   name in one step, and only SIGKILL in the instant before the rename over an
//   existing one leaves a file beside it.
// - Where no new file can take the path's place, the output is written in place: an
//   output that is not a regular file (the null device, a FIFO, a terminal), an
//   existing file with several hard links (its other names must see the result), an
//   existing, writable file that cannot be renamed over (another user's, in another
//   user's sticky folder; a bind mount), and one in a folder that refuses new files.
//   A regular one is locked, has its room reserved, and is synced. Any other failure
//   to make the new file fails the run.
// - The input file itself, under any name or link, always goes the first way; when
//   that cannot work the run fails and the file keeps its old content.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // Gets the path ready to take the result, changing nothing that can be seen there
    // yet. `input` tells what file the input was, to recognise it under any name.
    bool open(const char* path, const FileIdentity& input);
    // Writes the text the spans make up and puts it in place.
    bool commit(const std::vector<TextSpan>& text);

    // For tests: whether an unnamed file may be used where the system offers one.
    void allow_unnamed(bool allowed) { unnamed_allowed_ = allowed; }

private:
#if defined(_WIN32)
    bool open_replacement(const std::wstring& path, void* existing);
    bool put_in_place();
    void discard_temporary();

    void* handle_ = nullptr;          // the file written, or nullptr
    bool replacing_ = false;          // else written in place
    bool replaces_existing_ = false;  // the target exists
    bool in_place_regular_ = false;   // in place: a regular file, emptied before writing
    std::wstring target_;             // the path the new file replaces
    std::wstring temporary_;          // the new file's name
#else
    bool open_folder(const char* path);
    bool open_device(const char* path);
    bool open_existing(int fd, const struct stat& opened, const FileIdentity& input, bool writable);
    bool write_in_place_instead(int fd, const struct stat& opened);
    bool open_replacement(const struct stat* existing, int existing_fd);
    bool open_unnamed(mode_t mode);
    bool open_named();
    bool keep_attributes(const struct stat* existing, int existing_fd);
    bool write_in_place(const std::vector<TextSpan>& text);
    bool link_in();
    bool put_in_place();
    void discard_temporary();

    int folder_ = -1;         // the output's folder, opened once; every step is relative to it
    std::string name_;        // the output's last component in that folder
    int fd_ = -1;             // the file written
    bool replacing_ = false;  // else written in place
    bool regular_in_place_ = false;  // in place: a regular file, locked, reserved and synced
    bool unnamed_ = false;           // the new file has no name yet
    bool entry_existed_ = false;     // the folder held an entry under the output's name
    std::string temporary_;          // the new file's name in the folder, once it has one
#endif
    bool unnamed_allowed_ = true;
};

}  // namespace tovrin
