// Many outputs replaced together on Windows (see driver/output_batch.h).
#include <cstddef>
#include <memory>

#include "driver/output_batch.h"
#include "windows_open_folder.h"
#include "windows_output_state.h"

namespace tovrin {

// Only one new file is noted for the console's handler to remove, so each file of a
// batch is put in place as soon as it is written; what is left is to tell of it.
struct OutputBatch::Pipeline {
    size_t waiting = 0;  // files placed, not yet told of
    size_t told = 0;     // files told of since the batch was made
};

OutputBatch::OutputBatch() : pipeline_(std::make_unique<Pipeline>()) {}

OutputBatch::~OutputBatch() = default;

// The entry's full path is written as a path would be: Windows has no call that works
// relative to a folder handle short of the native API.
OutputBatch::Added OutputBatch::add_in(const FolderHandle& folder, const std::string& name,
                                       const FileIdentity& input,
                                       const std::vector<std::string_view>& text,
                                       std::string_view old_text, const Refused& refused,
                                       bool only_input, const FileIdentity* like, bool times) {
    const std::string path = folder->inside(name);
    OutputFile::State file;
    if (like != nullptr) file.take_attributes_of(*like, times);
    if (only_input) {
        file.replace_only(input);
        file.restore_on_failure(old_text);
    }
    Added outcome;
    outcome.failure = file.open(path.c_str(), input, &refused);
    outcome.refused = file.refused();
    if (!outcome.failure.failed()) outcome.failure = file.commit(text);
    if (outcome.added()) ++pipeline_->waiting;
    return outcome;  // a file that failed goes, and any new file with it
}

bool OutputBatch::full() const {
    return pipeline_->waiting >= 1;
}

bool OutputBatch::places_when_added() {
    return true;
}

void OutputBatch::seal(const Placed& placed) {
    commit(placed);
}

void OutputBatch::abandon(const Placed& placed) {
    commit(placed);
}

void OutputBatch::commit(const Placed& placed) {
    for (; pipeline_->waiting > 0; --pipeline_->waiting) placed(pipeline_->told++, Failure());
}

}  // namespace tovrin
