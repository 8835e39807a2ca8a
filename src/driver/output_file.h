// Where the result goes, and how an existing output is replaced.
#pragma once

#include <functional>
#include <memory>
#include <string>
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
    OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // Gets the path ready to take the result, changing nothing that can be seen there
    // yet. `input` tells what file the input was, to recognise it under any name.
    bool open(const char* path, const FileIdentity& input);
    // Writes the text the spans make up and puts it in place.
    bool commit(const std::vector<TextSpan>& text);

    // For tests: whether an unnamed file may be used where the system offers one.
    void allow_unnamed(bool allowed);

    // Each platform's own state and steps.
    struct State;

private:
    friend class OutputBatch;
    std::unique_ptr<State> state_;
};

// Many outputs replaced together, each as safely as by OutputFile::commit, but made
// durable with fewer waits for the disk: the new files are written first, synced
// together where the system can sync a whole file system at once, then put in place
// one by one, and each folder they went into is synced once. Until the commit, no
// output path shows anything new; an interrupt removes every new file.
class OutputBatch {
public:
    OutputBatch();
    OutputBatch(const OutputBatch&) = delete;
    OutputBatch& operator=(const OutputBatch&) = delete;
    ~OutputBatch();

    // Opens `path` as OutputFile::open does and writes the text into the file that is
    // to take its place (an output written in place is done with here). False when
    // that fails, with the system's reason still to be read; the path is untouched.
    bool add(const char* path, const FileIdentity& input, const std::vector<TextSpan>& text);
    // Whether the batch should be committed before another file is added: it holds as
    // many open files as it may.
    bool full() const { return files_.size() >= limit_; }
    bool empty() const { return files_.empty(); }

    // Puts every file added in place and empties the batch. `placed(k, ok)` is called
    // for the k-th file added since the last commit, in that order, once every file
    // is placed and synced; for a failure, the system's reason is still to be read
    // within the call.
    void commit(const std::function<void(size_t, bool)>& placed);

private:
    std::vector<std::unique_ptr<OutputFile>> files_;
    size_t limit_ = 1;
};

}  // namespace tovrin
