#include "tree/tree_folders.h"

namespace tovrin {

size_t FolderTable::add_named(const std::string& path, const FileIdentity& identity,
                              const FolderHandle& open) {
    known_.push_back(Known{NAMED, path, identity});
    keep(known_.size() - 1, open);
    return known_.size() - 1;
}

size_t FolderTable::add_inside(size_t parent, const std::string& name,
                               const FileIdentity& identity) {
    known_.push_back(Known{parent, name, identity});
    return known_.size() - 1;
}

Failure FolderTable::open(size_t index, FolderHandle& folder) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return open_locked(index, folder);
}

// Needs mutex_ held, and recurses here because open() would lock the same std::mutex again. With
// nothing kept open, folder 5 in 2 in named folder 0 opens and checks 0, then 2, then 5.
Failure FolderTable::open_locked(size_t index, FolderHandle& folder) const {
    for (auto at = open_.begin(); at != open_.end(); ++at) {
        if (at->first != index) continue;
        folder = at->second;
        open_.splice(open_.begin(), open_, at);
        return Failure();
    }
    const Known& known = known_[index];
    FileIdentity found;
    Failure failure;
    if (known.parent == NAMED) {
        failure = open_named_folder(known.name, folder, found);
    } else {
        FolderHandle parent;
        failure = open_locked(known.parent, parent);
        if (!failure.failed()) failure = open_folder_in(parent, known.name, folder, found);
    }
    if (failure.failed()) return failure;
    if (!same_entry(found, known.identity)) {
        folder.reset();
        return changed_during_run("open");
    }
    keep(index, folder);
    return Failure();
}

void FolderTable::keep(size_t index, const FolderHandle& folder) const {
    open_.emplace_front(index, folder);
    if (open_.size() > KEPT_OPEN) open_.pop_back();
}

}  // namespace tovrin
