// The projects a run's paths lie in: what of the run's own files is only read for its
// uses (what git ignores, what --exclude and .tovrinignore name), and the project's
// other Java files, read for their uses as --uses-from reads its files.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tree/tree_build_root.h"
#include "tree/tree_run_plan.h"
#include "tree/tree_walk.h"

namespace tovrin {

// What was found of a path's project, told under -v.
struct ProjectNote {
    enum Kind {
        PROJECT_FOUND,    // `path` is the root of a project (`git`: a git work tree)
        NO_WORK_TREE,     // the project at `path` is in no git work tree
        GIT_FAILED,       // git could not list what it ignores at `path`: `reason`
        FOLDER_IGNORED,   // git ignores the folder `path`, given: it is taken whole
        FOLDER_EXCLUDED,  // the patterns exclude the folder `path`, given: taken whole
    };
    Kind kind = PROJECT_FOUND;
    std::string path;
    std::string reason;
    bool git = false;
    bool context = false;  // PROJECT_FOUND: the project's other files are read for their uses
    // PROJECT_FOUND, not `git`: the listings that reach the module of the name it was
    // found for, from its root; empty where it is only the nearest folder with a build
    // file. `work_tree`: the root of the git work tree below it that holds that name.
    std::vector<BuildListing> listings;
    std::string work_tree;
};

// What looking at the projects came to.
struct ProjectOutcome {
    std::vector<ProjectNote> notes;
    // A .tovrinignore that is there but could not be read whole, and why: the run stops
    // before anything is done, since what it would set aside is not known.
    std::string unreadable;
    std::string unreadable_reason;
};

// For the files of `listing`, found by walking `names` (the PATHs, where `named` is
// true, or the names listed): finds each name's project, marks the run's files that
// git ignores or the patterns exclude FILE_FOR_USES (USES_SET_ASIDE), and, where the
// plan reads the projects, adds their other Java files as FILE_FOR_USES
// (USES_OF_PROJECT, or USES_SET_ASIDE where ignored or excluded), keeping path order.
// A file named as a PATH is always taken, and so is what lies in a folder named as a
// PATH or listed that is itself ignored or excluded. Without the cross-file passes
// nothing is read for its uses: what is set aside is left out of the listing.
ProjectOutcome take_projects(const WalkPlan& plan, const std::vector<std::string>& names,
                             bool named, TreeListing& listing);

}  // namespace tovrin
