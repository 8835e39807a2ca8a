// The inner interface of the Windows output files: the state of one output, which
// OutputFile wraps and the batch holds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "driver/failure.h"
#include "driver/output_state.h"

namespace tovrin {

// The file written and the path it is to take the place of.
struct OutputFile::State : OutputStateBase {
public:
    State() = default;
    ~State();

    // As the POSIX state's open (see posix_output_state.h).
    Failure open(const char* path, const FileIdentity& input, const Refused* refused = nullptr);
    // Writes the text and puts it in place, as OutputFile::commit does.
    Failure commit(const std::vector<std::string_view>& text);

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
};

}  // namespace tovrin
