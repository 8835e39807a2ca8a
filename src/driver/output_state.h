// What the output state of every platform keeps alike: the question a file found at the
// output path is asked, and the input an output may be told to replace only.
#pragma once

#include <string_view>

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
    // Before the write: `old_text` is what the input held when read, which a write in
    // place over it that fails after its first byte writes back before failing. It must
    // outlive the write.
    void restore_on_failure(std::string_view old_text) {
        old_text_ = old_text;
        restores_ = true;
    }
    // Before the open: a file made anew for the output takes the permission bits of
    // `like`, and with `times` its times of last access and change of content (as
    // cp -p copies them). An output written in place keeps its own.
    void take_attributes_of(const FileIdentity& like, bool times) {
        like_ = like;
        takes_mode_ = true;
        takes_times_ = times;
    }
    bool refused() const { return refused_found_; }

protected:
    ~OutputStateBase() = default;

    bool only_input_ = false;     // the output may replace the input as read, nothing else
    FileIdentity read_;           // that input, as it was read
    bool refused_found_ = false;  // the file found was one `refused` named
    bool changed_found_ = false;  // the file found was not the input as read
    std::string_view old_text_;   // the input's text as read, where restores_
    bool restores_ = false;       // a failed write in place writes old_text_ back
    FileIdentity like_;           // where takes_mode_: the file whose attributes a new file takes
    bool takes_mode_ = false;
    bool takes_times_ = false;
};

}  // namespace tovrin
