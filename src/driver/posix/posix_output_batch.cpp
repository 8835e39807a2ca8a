// Many outputs replaced together on POSIX systems (see driver/output_batch.h): each
// new file takes the commit protocol of posix_output_file.cpp, its syncs on a thread
// of the batch's own while the next files are written.
#include "posix_output_batch.h"

#include <sys/resource.h>

#include "posix_file_calls.h"

namespace tovrin {

namespace {

// How many new files a batch takes before it is sealed. Three steps of it are open at
// once, each file needing a descriptor for itself and at most one for its folder, and
// the process keeps room for the files it reads meanwhile; two steps may hold named
// temporaries, which the interrupt handler must know of.
size_t batch_limit() {
    size_t open_files = 256;
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        open_files = static_cast<size_t>(limit.rlim_cur);
    }
    const size_t room = open_files > 64 ? (open_files - 64) / 6 : 1;
    const size_t most = static_cast<size_t>(TEMPORARY_SLOTS) / 2;
    return room < 1 ? 1 : room > most ? most : room;
}

}  // namespace

void BatchStage::take(std::vector<std::unique_ptr<OutputFile::State>>& added, size_t number) {
    files = std::move(added);
    added.clear();
    first = number;
    std::vector<OutputFile::State*> states;
    for (const auto& file : files) states.push_back(file.get());
    protocol.take(std::move(states));
}

void BatchStage::tell(const OutputBatch::Placed& placed) {
    for (size_t k = 0; k < files.size(); ++k) placed(first + k, protocol.outcome(k));
    files.clear();
    protocol.take({});
}

OutputBatch::Pipeline::Pipeline() : limit(batch_limit()) {}

OutputBatch::Added OutputBatch::Pipeline::add_in(const FolderHandle& in, const std::string& name,
                                                 const FileIdentity& input,
                                                 const std::vector<std::string_view>& text,
                                                 std::string_view old_text, const Refused& refused,
                                                 bool only_input, const FileIdentity* like,
                                                 bool times) {
    auto file = std::make_unique<OutputFile::State>();
    if (like != nullptr) file->take_attributes_of(*like, times);
    if (only_input) {
        file->replace_only(input);
        file->restore_on_failure(old_text);
    }
    const Failure opened = file->open_entry_in(in, name, input, &refused);
    return take(std::move(file), opened, text);
}

OutputBatch::Added OutputBatch::Pipeline::take(std::unique_ptr<OutputFile::State> file,
                                               const Failure& opened,
                                               const std::vector<std::string_view>& text) {
    Added outcome;
    outcome.failure = opened;
    outcome.refused = file->refused();
    if (!outcome.failure.failed()) outcome.failure = file->write(text);
    if (!outcome.added()) return outcome;  // the file goes, and any new file with it
    if (file->named_temporary()) ++named;
    adding.push_back(std::move(file));
    ++added;
    return outcome;
}

void OutputBatch::Pipeline::work() {
    syncing.protocol.make_durable(true);
    placing.protocol.sync_folders();
}

void OutputBatch::Pipeline::start() {
    const auto run = [](void* self) -> void* {
        static_cast<Pipeline*>(self)->work();
        return nullptr;
    };
    // Started with the interrupts held, which the thread keeps: they reach the
    // caller's thread, whose handler removes the new files. Without a thread, the
    // caller does the work.
    InterruptsHeld held;
    working = ::pthread_create(&worker, nullptr, run, this) == 0;
    if (!working) work();
}

void OutputBatch::Pipeline::wait() {
    if (working) (void)::pthread_join(worker, nullptr);
    working = false;
}

void OutputBatch::Pipeline::seal(const Placed& placed) {
    wait();
    placing.tell(placed);
    syncing.protocol.put_in_place();
    std::swap(placing, syncing);
    syncing.take(adding, added - adding.size());
    named = 0;
    start();
}

void OutputBatch::Pipeline::commit(const Placed& placed) {
    seal(placed);
    wait();
    placing.tell(placed);
    syncing.protocol.put_in_place();
    syncing.protocol.sync_folders();
    syncing.tell(placed);
}

void OutputBatch::Pipeline::abandon(const Placed& placed) {
    wait();
    placing.tell(placed);
    const auto let_go = [&placed](std::vector<std::unique_ptr<OutputFile::State>>& files,
                                  size_t first) {
        // A file written in place is done with; a new file goes with its state.
        for (size_t k = 0; k < files.size(); ++k) {
            placed(first + k, files[k]->replacing() ? withheld() : Failure());
        }
        files.clear();
    };
    let_go(syncing.files, syncing.first);
    syncing.protocol.take({});
    let_go(adding, added - adding.size());
    named = 0;
}

OutputBatch::OutputBatch() : pipeline_(std::make_unique<Pipeline>()) {}

OutputBatch::~OutputBatch() = default;

OutputBatch::Added OutputBatch::add_in(const FolderHandle& folder, const std::string& name,
                                       const FileIdentity& input,
                                       const std::vector<std::string_view>& text,
                                       std::string_view old_text, const Refused& refused,
                                       bool only_input, const FileIdentity* like, bool times) {
    return pipeline_->add_in(folder, name, input, text, old_text, refused, only_input, like, times);
}

bool OutputBatch::full() const {
    return pipeline_->full();
}

void OutputBatch::seal(const Placed& placed) {
    pipeline_->seal(placed);
}

void OutputBatch::commit(const Placed& placed) {
    pipeline_->commit(placed);
}

bool OutputBatch::places_when_added() {
    return false;
}

void OutputBatch::abandon(const Placed& placed) {
    pipeline_->abandon(placed);
}

}  // namespace tovrin
