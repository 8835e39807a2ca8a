// The inner interface of the Windows output files: the state of one output, which
// OutputFile wraps and the batch holds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "driver/failure.h"
#include "driver/file_identity.h"
#include "driver/output_batch.h"
#include "driver/output_file.h"

namespace tovrin {

// The file written and the path it is to take the place of.
struct OutputFile::State {
public:
    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State();

    // As the POSIX output state's open (see posix_output_state.h).
    using Refused = OutputBatch::Refused;
    void replace_only(const FileIdentity& input) {
        only_input_ = true;
        read_ = input;
    }
    Failure open(const char* path, const FileIdentity& input, const Refused* refused = nullptr);
    // Writes the text and puts it in place, as OutputFile::commit does.
    Failure commit(const std::vector<std::string_view>& text);
    bool refused() const { return refused_found_; }

private:
    bool open_any(const char* path, const FileIdentity& input, const Refused* refused);
    bool open_replacement(const std::wstring& path, void* existing);
    Failure put_in_place();
    void discard_temporary();

    void* handle_ = nullptr;         // the file written, or nullptr
    bool replacing_ = false;         // else written in place
    bool in_place_regular_ = false;  // in place: a regular file, emptied before writing
    std::wstring target_;            // the path the new file replaces
    std::wstring temporary_;         // the new file's name
    bool refused_found_ = false;     // the file found was one of them
    bool only_input_ = false;        // the output may replace the input as read, nothing else
    FileIdentity read_;              // that input, as it was read
    bool changed_found_ = false;     // the file found was not that
};

}  // namespace tovrin
