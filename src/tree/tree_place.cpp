#include "tree/tree_place.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace tovrin {

Placement::Placement(const TreeOptions& options, const std::vector<TreeFile>& files, Tell tell)
    : options_(options), files_(files), tell_(std::move(tell)) {
    for (const TreeFile& file : files) {
        if (file.identity.regular) inputs_.push_back({file.identity.volume, file.identity.index});
    }
    std::sort(inputs_.begin(), inputs_.end());
}

// Writes what a file came to, on the thread that consumes; it is printed and counted
// once it stands where it goes.
void Placement::finish(size_t i, FileResult& result) {
    result.index = i;
    if (result.file.error.empty()) result.file.error = write(i, result);
    result.spans.clear();
    result.file.source.reset();
    result.file.folder.reset();
    waiting_.push_back(std::move(result));
    if (batch_.full())
        batch_.seal([this](size_t n, const Failure& outcome) { on_placed(n, outcome); });
    tell_ready();
}

// Puts every file of the batch in place, then tells of every file waiting.
void Placement::flush() {
    batch_.commit([this](size_t n, const Failure& outcome) { on_placed(n, outcome); });
    tell_ready();
}

void Placement::on_placed(size_t n, const Failure& outcome) {
    FileResult& result = waiting_[batched_[n] - told_];
    result.in_batch = false;
    if (outcome.failed()) result.file.error = write_failure(result, outcome);
}

// Tells of the files waiting, in order, up to the first still in the batch.
void Placement::tell_ready() {
    while (!waiting_.empty() && !waiting_.front().in_batch) {
        tell_(waiting_.front());
        waiting_.pop_front();
        ++told_;
    }
}

// Writes the result where the mode wants it, into the batch; why not, or empty.
std::string Placement::write(size_t i, FileResult& result) {
    if (files_[i].role == FILE_FOR_USES) return std::string();
    if (options_.mode == TREE_IN_PLACE && !result.changed) return std::string();
    FolderHandle folder;
    std::string name;
    if (options_.mode == TREE_OUTPUT_FOLDER) {
        std::string error = output_target(i, result, folder, name);
        if (!error.empty()) return error;
    } else if (options_.mode == TREE_IN_PLACE) {
        // Into the very folder the file was read from.
        result.target = files_[i].path;
        folder = result.file.folder;
        name = files_[i].name;
    } else {
        return std::string();
    }
    // -o never writes over an input, even one reached through a link or another name.
    const OutputBatch::Refused refused = [this](const FileIdentity& found) {
        return found.regular && std::binary_search(inputs_.begin(), inputs_.end(),
                                                   std::make_pair(found.volume, found.index));
    };
    const OutputBatch::Refused none;
    // -i replaces each file only as it was read: an edit made since is never lost.
    const bool to_folder = options_.mode == TREE_OUTPUT_FOLDER;
    const std::string_view old_text(result.file.source->data(), result.file.source->size());
    const OutputBatch::Added added =
        batch_.add_in(folder, name, result.file.identity, result.spans, old_text,
                      to_folder ? refused : none, !to_folder);
    if (added.added()) {
        batched_.push_back(i);
        result.in_batch = true;
        return std::string();
    }
    if (added.refused) return "its result would replace " + result.target + ", which is an input";
    return write_failure(result, added.failure);
}

// Where -o puts the result: its folder, made and open, and its name there; why not, or
// empty.
std::string Placement::output_target(size_t i, FileResult& result, FolderHandle& folder,
                                     std::string& name) {
    const std::string& relative = files_[i].relative;
    if (relative.empty()) return "has no place under the -o folder: " + files_[i].unplaced;
    result.target = options_.output_folder + "/" + relative;
    const size_t slash = relative.rfind('/');
    const std::string inner = slash == std::string::npos ? "" : relative.substr(0, slash);
    name = relative.substr(slash == std::string::npos ? 0 : slash + 1);
    if (made_ && inner == made_folder_) {
        folder = made_;
        return std::string();
    }
    std::string error = open_output_folder(result.target, inner, folder);
    if (!error.empty()) return error;
    made_folder_ = inner;
    made_ = folder;
    return std::string();
}

// Opens the -o folder (made first where missing, its path followed as named, once),
// then makes and opens each folder of `inner` below it in turn, never through a link.
std::string Placement::open_output_folder(const std::string& target, const std::string& inner,
                                          FolderHandle& open) {
    const std::string cannot = "cannot make the folder of " + target + ": ";
    if (!output_root_) {
        const Failure failure = make_named_folder(options_.output_folder, output_root_);
        if (failure.failed()) return cannot + failure.reason();
    }
    open = output_root_;
    size_t from = 0;
    while (from < inner.size()) {
        size_t end = inner.find('/', from);
        if (end == std::string::npos) end = inner.size();
        FolderHandle below;
        const Failure failure = make_folder_in(open, inner.substr(from, end - from), below);
        if (failure.failed()) return cannot + failure.reason();
        open = below;
        from = end + 1;
    }
    return std::string();
}

// The report of a result that could not be written, with the system's reason.
std::string Placement::write_failure(const FileResult& result, const Failure& failure) const {
    if (options_.mode == TREE_IN_PLACE) return failure.reason();
    return "cannot write " + result.target + ": " + failure.reason();
}

}  // namespace tovrin
