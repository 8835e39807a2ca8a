// The project a path the user named lies in.
#pragma once

#include <string>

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

// The roots that hold `resolved` (an absolute path with its links followed, as
// resolve_named_path gives it), looking at it and at each folder above it: the nearest
// folder with ".git", and the nearest with a build file. Either is NO_ROOT when there
// is none.
struct EnclosingRoots {
    ProjectRoot git;
    ProjectRoot build;
};
EnclosingRoots find_enclosing_roots(const std::string& resolved);

}  // namespace tovrin
