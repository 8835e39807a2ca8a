// The driver's platform layer: everything the programs need of the system, in one
// interface. posix_io.cpp, posix_output_file.cpp and posix_interrupts.cpp implement it
// on POSIX systems, windows_io.cpp on Windows; source_text.cpp reads a file whole on
// top of either; tree_posix.cpp and tree_windows.cpp add what only tovrin-tree needs.
// Each platform's own state stays in its files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

// ---- The process, standard output, reading the input whole ----

// What tells one file from another, whatever name or link reaches it: device and inode,
// or on Windows volume serial number and file index.
struct FileIdentity {
    uint64_t volume = 0;
    uint64_t index = 0;
    bool regular = false;  // a regular file, which can be recognised as the same
};

// Readies the process for a run: standard streams that cannot be taken by a file
// opened later, standard output in binary mode, a reader of the trace that quits
// early costing nothing but the trace, and interrupts that remove a new output file.
// False when that cannot be done; the run then stops at once.
bool prepare_process();

// The command line as UTF-8 strings, the program's name first.
std::vector<std::string> command_line(int argc, char** argv);

// True when standard output is the null device, where nobody can read the trace.
bool stdout_is_null_device();

// Writes `size` bytes to standard output with one write, resumed after a short one,
// before it returns: the writer of the trace, one line a call (`destination` is not
// used). False once standard output has failed, a reader that quit among the reasons.
bool write_to_standard_output(void* destination, const char* data, size_t size);

// Whether a trace line could not be written to standard output for a reason other
// than a reader that quit early (a closed pipe).
bool standard_output_failed();

// Writes a message to standard output; a failing standard output loses it.
void say(const char* message, const char* path = nullptr);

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
    Status read_file(const char* path, FileIdentity& identity);

    const char* data() const { return data_; }
    // Where the terminating zero stands: the text holds no zero byte before it.
    size_t size() const { return size_; }

private:
    // `size`: the file's size where the caller knows it already, else -1.
    Status read_all(void* file, int64_t size);
    bool reserve(size_t capacity);
    void release();

    char* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
    void* mapping_ = nullptr;  // a large block's own mapping, if it has one
    size_t mapped_ = 0;
};

// ---- What each platform provides for reading the input whole (source_text.cpp) ----
// `file` is the platform's own handle of an open file.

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

// ---- Where the result goes, and how an existing output is replaced ----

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
    bool commit(const std::vector<std::string_view>& text);

    // For tests: whether an unnamed file may be used where the system offers one.
    void allow_unnamed(bool allowed);

    // Each platform's own state and steps, and the folder that later outputs in it
    // may share.
    struct State;
    struct Folder;

private:
    friend class OutputBatch;
    std::unique_ptr<State> state_;
};

// Many outputs replaced together, each as safely as by OutputFile::commit, but made
// durable with fewer waits for the disk: the new files are written first, synced
// together where the system can sync a whole file system at once, then put in place
// one by one, and each folder they went into is synced once. The syncs of one group of
// files run while the next group is written. Until a file is put in place, its output
// path shows nothing new; an interrupt removes every new file.
class OutputBatch {
public:
    OutputBatch();
    OutputBatch(const OutputBatch&) = delete;
    OutputBatch& operator=(const OutputBatch&) = delete;
    ~OutputBatch();

    // Whether a file found at an output path must be left alone: then nothing is
    // written for that output.
    using Refused = std::function<bool(const FileIdentity&)>;

    // Opens `path` as OutputFile::open does and writes the text into the file that is
    // to take its place (an output written in place is done with here). False when
    // that fails, with the system's reason still to be read, or when `refused` says so
    // of the file the path leads to, judged on that file once opened; the path is
    // untouched then.
    bool add(const char* path, const FileIdentity& input, const std::vector<std::string_view>& text,
             const Refused& refused = Refused());
    // Whether the files added should be sealed before another is added: the batch
    // holds as many open files as it may.
    bool full() const { return files_.size() >= limit_; }
    // Whether every file added has been told of.
    bool idle() const;

    // `placed(n, ok)` tells of the n-th file added to the batch (counted from 0), in
    // that order, once it is placed and synced with its folder; for a failure, the
    // system's reason is still to be read within the call.
    using Placed = std::function<void(size_t, bool)>;
    // Starts making the files added so far durable, meanwhile more may be added, and
    // puts in place and tells of the files sealed before whose syncs are done.
    void seal(const Placed& placed);
    // Puts every file added in place and tells of each.
    void commit(const Placed& placed);

    // Each platform's own steps.
    struct Stage;
    struct Pipeline;

private:
    std::vector<std::unique_ptr<OutputFile>> files_;
    size_t limit_ = 1;
    // The folder the last output added lies in, as its path names it, opened once for
    // the outputs after it there.
    std::string folder_path_;
    std::shared_ptr<OutputFile::Folder> folder_;
    std::unique_ptr<Pipeline> pipeline_;
};

// ---- What tovrin-tree needs beyond that ----

// Makes the C streams stdout and stderr write their bytes as they are, with no line
// end translated, so that what the program prints is the same on every system.
void use_binary_streams();

// The system's reason for the last failed call of this thread ("Permission denied").
std::string failure_reason();

// Records that the reason of the next failure is not known yet, so that a failure the
// system gave no reason for is not blamed on an older one.
void clear_failure_reason();

// Whether standard error is a terminal, where a progress line can be redrawn.
bool stderr_is_terminal();

// Keeps interrupts away from the calling thread: they then reach the thread that
// writes the output files, whose handler removes a half-made file before the process
// ends. Called by every worker thread before it starts.
void hold_interrupts_in_this_thread();

// What file the path leads to, links followed; false when there is none.
bool path_identity(const std::string& path, FileIdentity& identity);

}  // namespace tovrin
