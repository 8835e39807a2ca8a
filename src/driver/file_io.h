// The driver's platform layer: the process, standard output, reading the input whole.
// One interface; file_io.cpp implements it on POSIX systems, windows_io.cpp on Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "inliner/trace_sink.h"

namespace tovrin {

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

// A trace sink that writes each line to standard output with one write, resumed
// after a short one, before it returns.
TraceSink trace_to_standard_output();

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
    Status read_all(void* file);
    bool reserve(size_t capacity);
    void release();

    char* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
    void* mapping_ = nullptr;  // a large block's own mapping, if it has one
    size_t mapped_ = 0;
};

}  // namespace tovrin
