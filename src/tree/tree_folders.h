// The folders of one tovrin-tree run, each known by what it was when walked.
#pragma once

#include <cstddef>
#include <list>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "driver/failure.h"
#include "driver/file_identity.h"
#include "driver/folder.h"

namespace tovrin {

// Each folder a file of the run lies in: a folder the user named, by its path, or a
// folder found in another, by its name there, with the folder it was when first opened.
// A folder is opened again from the one it was found in, one name at a time and never
// through a link, and only while it is still that folder; a few stay open, so that the
// files of one folder, which come together in path order, find it open.
class FolderTable {
public:
    // Notes a folder opened by a path the user named, or as `name` in folder `parent`;
    // returns its number.
    size_t add_named(const std::string& path, const FileIdentity& identity,
                     const FolderHandle& open);
    // The folder found inside another is opened again when first asked for.
    size_t add_inside(size_t parent, const std::string& name, const FileIdentity& identity);

    // Folder `index`, opened; fails as changed_during_run where it is another folder now.
    // Several threads may ask at once.
    Failure open(size_t index, FolderHandle& folder) const;

private:
    struct Known {
        size_t parent;     // NAMED for a folder the user named
        std::string name;  // its name in the parent, or the path it was named by
        FileIdentity identity;
    };
    static constexpr size_t NAMED = static_cast<size_t>(-1);
    static constexpr size_t KEPT_OPEN = 16;

    Failure open_locked(size_t index, FolderHandle& folder) const;
    void keep(size_t index, const FolderHandle& folder) const;

    std::vector<Known> known_;
    mutable std::mutex mutex_;
    mutable std::list<std::pair<size_t, FolderHandle>> open_;  // most recent first
};

}  // namespace tovrin
