#include "tree/tree_folders.h"

#include <atomic>
#include <cstdint>

namespace tovrin {

namespace {

std::atomic<uint64_t> tables_made{0};

// The folder this thread took last, and of which table: a worker mostly takes the files
// of one folder one after another, and finds it here without waiting for the table's
// lock.
struct LastTaken {
    uint64_t table = 0;
    size_t index = 0;
    FolderHandle folder;
};
thread_local LastTaken last_taken;

}  // namespace

FolderTable::FolderTable() : id_(++tables_made) {}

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
    LastTaken& last = last_taken;
    if (last.table == id_ && last.index == index && last.folder) {
        folder = last.folder;
        return Failure();
    }
    Failure failure;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        failure = open_locked(index, folder);
    }
    if (!failure.failed()) last = LastTaken{id_, index, folder};
    return failure;
}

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
