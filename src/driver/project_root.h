// The project a path the user named lies in.
#pragma once

#include <string>
#include <vector>

namespace tovrin {

// What makes a folder a project's root.
enum RootKind {
    NO_ROOT,
    GIT_ROOT,    // it holds ".git" (a folder, or the file of a linked work tree)
    BUILD_ROOT,  // it holds pom.xml, build.gradle(.kts) or settings.gradle(.kts)
};

struct ProjectRoot {
    RootKind kind = NO_ROOT;
    std::string path;  // absolute; empty with NO_ROOT
};

// A folder that holds a build file, and which of the files that list a build's modules
// it holds.
struct BuildFolder {
    std::string path;           // absolute
    bool pom = false;           // pom.xml: its <modules>
    bool settings = false;      // settings.gradle: the projects it includes
    bool settings_kts = false;  // settings.gradle.kts
};

// The roots that hold `resolved` (an absolute path with its links followed, as
// resolve_named_path gives it), looking at it and at each folder above it: the nearest
// folder with ".git", and the nearest with a build file. Either is NO_ROOT when there
// is none. `builds` holds every folder with a build file from `resolved` up to the top
// of the file system, nearest first (so `build` is its first, where there is one): an
// aggregator far above may list the module that holds the path.
struct EnclosingRoots {
    ProjectRoot git;
    ProjectRoot build;
    std::vector<BuildFolder> builds;
};
EnclosingRoots find_enclosing_roots(const std::string& resolved);

}  // namespace tovrin
