#include "tree/tree_place.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "driver/path_join.h"

namespace tovrin {

Placement::Placement(const PlacePlan& plan, const std::vector<TreeFile>& files)
    : plan_(plan), files_(files), handed_over_(files.size(), false) {
    for (const TreeFile& file : files) {
        if (file.identity.regular) inputs_.push_back({file.identity.volume, file.identity.index});
    }
    std::sort(inputs_.begin(), inputs_.end());
}

void Placement::add(FileRecord record) {
    if (!record.failed()) write(record);
    if (record.in_batch && record.removes_shared) ++shared_waiting_;
    record.let_go_of_text();
    waiting_.push_back(std::move(record));
}

OutputBatch::Placed Placement::placed() {
    return [this](size_t n, const Failure& outcome) { on_placed(n, outcome); };
}

void Placement::seal() {
    batch_.seal(placed());
}

void Placement::drain() {
    batch_.commit(placed());
}

void Placement::withhold(const std::string& changed) {
    withheld_for_ = changed;
    batch_.abandon(placed());
    withheld_for_.clear();
}

bool Placement::next(FileRecord& record) {
    if (waiting_.empty() || waiting_.front().in_batch) return false;
    record = std::move(waiting_.front());
    waiting_.pop_front();
    ++taken_;
    return true;
}

void Placement::on_placed(size_t n, const Failure& outcome) {
    FileRecord& record = waiting_[batched_[n] - taken_];
    record.in_batch = false;
    if (record.removes_shared) --shared_waiting_;
    if (!outcome.failed()) return;
    if (outcome.doing() == std::string(withheld().doing()) && !withheld_for_.empty()) {
        record.fail(FAILED_WITHHELD, outcome, withheld_for_);
    } else {
        record.fail(FAILED_WRITE, outcome, record.target);
    }
}

// Where the plan wants the result: its folder and its name there; false where it goes
// nowhere, or with the record failed where it cannot go.
bool Placement::destination_of(FileRecord& record, FolderHandle& folder, std::string& name) {
    const size_t i = record.index;
    if (files_[i].role == FILE_FOR_USES) return false;
    if (plan_.destination == RESULTS_NOWHERE) return false;
    if (plan_.destination == RESULTS_IN_PLACE && !record.changed) return false;
    if (plan_.destination == RESULTS_UNDER_FOLDER) return output_target(record, folder, name);
    // A file nobody may write is left as it is, as an editor or formatter leaves it.
    if (!record.file.identity.writable) {
        record.fail(FAILED_READ_ONLY, Failure());
        return false;
    }
    // Into the very folder the file was read from.
    folder = record.file.folder;
    name = files_[i].name;
    return true;
}

// Writes the result where the plan wants it, into the batch.
void Placement::write(FileRecord& record) {
    const size_t i = record.index;
    FolderHandle folder;
    std::string name;
    if (!destination_of(record, folder, name)) return;
    // -o never writes over an input, even one reached through a link or another name.
    const OutputBatch::Refused refused = [this](const FileIdentity& found) {
        return found.regular && std::binary_search(inputs_.begin(), inputs_.end(),
                                                   std::make_pair(found.volume, found.index));
    };
    const OutputBatch::Refused none;
    // -i replaces each file only as it was read: an edit made since is never lost.
    const bool to_folder = plan_.destination == RESULTS_UNDER_FOLDER;
    const std::string_view old_text(record.file.source->data(), record.file.source->size());
    // Under -o a result takes its input's permission bits, and a file copied its
    // times too, as cp -p gives them: a script stays one to run, and a build tells
    // what is older as it did in the input tree.
    const bool copied = files_[i].role == FILE_TO_COPY;
    const OutputBatch::Added added = batch_.add_in(
        folder, name, record.file.identity, record.spans, old_text, to_folder ? refused : none,
        !to_folder, to_folder ? &record.file.identity : nullptr, copied);
    if (added.added()) {
        batched_.push_back(i);
        handed_over_[i] = true;
        record.in_batch = true;
    } else if (added.refused) {
        record.fail(FAILED_INPUT_THERE, Failure(), record.target);
    } else {
        record.fail(FAILED_WRITE, added.failure, record.target);
    }
}

// Where -o puts the result: its folder, made and open, and its name there; false with
// the record failed where it has none.
bool Placement::output_target(FileRecord& record, FolderHandle& folder, std::string& name) {
    const TreeFile& file = files_[record.index];
    const std::string& relative = file.relative;
    if (relative.empty()) {
        record.fail(FAILED_NO_PLACE, Failure(), file.unplaced);
        return false;
    }
    record.target = joined_path(plan_.output_folder, relative);
    const size_t slash = relative.rfind('/');
    const std::string inner = slash == std::string::npos ? "" : relative.substr(0, slash);
    name = relative.substr(slash == std::string::npos ? 0 : slash + 1);
    if (made_ && inner == made_folder_) {
        folder = made_;
        return true;
    }
    const Failure failure = open_output_folder(inner, folder);
    if (failure.failed()) {
        record.fail(FAILED_FOLDER, failure, record.target);
        return false;
    }
    made_folder_ = inner;
    made_ = folder;
    return true;
}

// Opens the -o folder (made first where missing, its path followed as named, once),
// then makes and opens each folder of `inner` below it in turn, never through a link.
Failure Placement::open_output_folder(const std::string& inner, FolderHandle& open) {
    if (!output_root_) {
        const Failure failure = make_named_folder(plan_.output_folder, output_root_);
        if (failure.failed()) return failure;
    }
    open = output_root_;
    size_t from = 0;
    while (from < inner.size()) {
        size_t end = inner.find('/', from);
        if (end == std::string::npos) end = inner.size();
        FolderHandle below;
        const Failure failure = make_folder_in(open, inner.substr(from, end - from), below);
        if (failure.failed()) return failure;
        open = below;
        from = end + 1;
    }
    return Failure();
}

}  // namespace tovrin
