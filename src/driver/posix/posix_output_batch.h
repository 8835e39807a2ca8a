// The inner interface of the POSIX output batch: the pipeline that OutputBatch wraps
// and the tests reach.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "driver/output_batch.h"
#include "posix_output_state.h"

namespace tovrin {

// The files of one step of the batch, and what became of each.
struct BatchStage {
    std::vector<std::unique_ptr<OutputFile::State>> files;
    NewFiles protocol;
    size_t first = 0;  // the number of its first file among all added to the batch

    void take(std::vector<std::unique_ptr<OutputFile::State>>& added, size_t number);
    // Tells of each file, in order, and lets them go.
    void tell(const OutputBatch::Placed& placed);
};

// Three steps overlap: the files being added; those sealed before, which the batch's
// thread makes durable; and those put in place before that, whose folders the same
// thread syncs. The thread only syncs; every name comes and goes on the caller's
// thread, where the interrupts go.
struct OutputBatch::Pipeline {
    Pipeline();
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;
    ~Pipeline() { wait(); }

    // OutputBatch's own steps.
    Added add_in(const FolderHandle& folder, const std::string& name, const FileIdentity& input,
                 const std::vector<std::string_view>& text, std::string_view old_text,
                 const Refused& refused, bool only_input, const FileIdentity* like = nullptr,
                 bool times = false);
    bool full() const { return adding.size() >= limit || named >= NAMED_LIMIT; }
    void seal(const Placed& placed);
    void commit(const Placed& placed);
    void abandon(const Placed& placed);

    // How many files with a temporary name a step takes before it is sealed. Each such
    // file is synced on its own anyway, so a small step costs only a folder sync and a
    // thread start more often, and still overlaps the syncs with the next writes.
    static constexpr size_t NAMED_LIMIT = 4;

private:
    // Writes the text into the file opened (`opened` tells how that went) and takes it.
    Added take(std::unique_ptr<OutputFile::State> file, const Failure& opened,
               const std::vector<std::string_view>& text);
    void work();
    void start();
    void wait();

    std::vector<std::unique_ptr<OutputFile::State>> adding;
    BatchStage syncing;
    BatchStage placing;
    size_t added = 0;  // files added since the batch was made
    size_t limit = 1;
    // Files being added that have a temporary name (where the system offers no unnamed
    // files): at most NAMED_LIMIT, so that the two steps that hold such names leave at
    // most twice as many behind a SIGKILL.
    size_t named = 0;
    pthread_t worker{};
    bool working = false;
};

}  // namespace tovrin
