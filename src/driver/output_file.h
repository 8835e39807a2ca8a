// Where the result of one run goes, and how an existing output is replaced.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "driver/failure.h"
#include "driver/file_identity.h"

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
    OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // Gets the path ready to take the result, changing nothing that can be seen there
    // yet. `input` tells what file the input was, to recognise it under any name. Each
    // step tells of its failure, if it has one.
    Failure open(const char* path, const FileIdentity& input);
    // Writes the text the spans make up and puts it in place.
    Failure commit(const std::vector<std::string_view>& text);

    // Each platform's own state and steps.
    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace tovrin
