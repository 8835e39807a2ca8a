#include "driver/project_root.h"

#include <utility>

#include "driver/file_identity.h"
#include "driver/path_join.h"

namespace tovrin {

namespace {

constexpr const char* BUILD_FILES[] = {"pom.xml", "build.gradle", "build.gradle.kts",
                                       "settings.gradle", "settings.gradle.kts"};

// The folder that holds `path`, or empty above a root ("/", "C:/"): the path without
// its last part and the separators before it, a root keeping its own.
std::string parent_of(const std::string& path) {
    size_t end = path.size();
    while (end > 0 && is_path_separator(path[end - 1])) --end;
    size_t cut = end;
    while (cut > 0 && !is_path_separator(path[cut - 1])) --cut;
    if (cut == 0) return std::string();
    size_t keep = cut - 1;
    while (keep > 0 && is_path_separator(path[keep - 1])) --keep;
    const bool root = keep == 0 || (keep == 2 && path[1] == ':');
    return path.substr(0, root ? cut : keep);
}

// Whether `folder` holds `name`: anything there with `file_only` false (".git" is a
// folder, or a file in a linked work tree), a regular file with it true.
bool holds(const std::string& folder, const char* name, bool file_only) {
    FileIdentity identity;
    if (!path_identity(joined_path(folder, name), identity)) return false;
    return !file_only || identity.regular;
}

}  // namespace

EnclosingRoots find_enclosing_roots(const std::string& resolved) {
    EnclosingRoots roots;
    for (std::string folder = resolved; !folder.empty(); folder = parent_of(folder)) {
        if (roots.git.kind == NO_ROOT && holds(folder, ".git", false)) {
            roots.git = ProjectRoot{GIT_ROOT, folder};
        }
        BuildFolder build;
        bool any = false;
        for (const char* name : BUILD_FILES) {
            if (!holds(folder, name, true)) continue;
            any = true;
            const std::string file = name;
            if (file == "pom.xml") build.pom = true;
            if (file == "settings.gradle") build.settings = true;
            if (file == "settings.gradle.kts") build.settings_kts = true;
        }
        if (!any) continue;
        build.path = folder;
        if (roots.build.kind == NO_ROOT) roots.build = ProjectRoot{BUILD_ROOT, folder};
        roots.builds.push_back(std::move(build));
    }
    return roots;
}

}  // namespace tovrin
