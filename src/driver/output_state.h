// What the output state of every platform keeps alike: the question a file found at the
// output path is asked, and the input an output may be told to replace only.
#pragma once

#include "driver/file_identity.h"
#include "driver/output_batch.h"
#include "driver/output_file.h"

namespace tovrin {

// The part of one output's state that is the same on every platform; each platform's
// OutputFile::State builds on it.
class OutputStateBase {
public:
    OutputStateBase() = default;
    OutputStateBase(const OutputStateBase&) = delete;
    OutputStateBase& operator=(const OutputStateBase&) = delete;

    // Asked of the file found at the output path once it is opened, and only then; a
    // file it refuses is left alone and the open fails (refused() then tells).
    using Refused = OutputBatch::Refused;
    // Before the open: the output is to replace `input` only, as it was when read (see
    // OutputBatch::add_in's `only_input`).
    void replace_only(const FileIdentity& input) {
        only_input_ = true;
        read_ = input;
    }
    bool refused() const { return refused_found_; }

protected:
    ~OutputStateBase() = default;

    bool only_input_ = false;     // the output may replace the input as read, nothing else
    FileIdentity read_;           // that input, as it was read
    bool refused_found_ = false;  // the file found was one `refused` named
    bool changed_found_ = false;  // the file found was not the input as read
};

}  // namespace tovrin
