#include "driver/project_root.h"

#include <filesystem>
#include <system_error>

namespace tovrin {

namespace fs = std::filesystem;

namespace {

constexpr const char* BUILD_FILES[] = {"pom.xml", "build.gradle", "build.gradle.kts",
                                       "settings.gradle", "settings.gradle.kts"};

bool holds(const fs::path& folder, const char* name, bool file_only) {
    std::error_code error;
    const fs::file_status status = fs::status(folder / name, error);
    if (error) return false;
    return file_only ? fs::is_regular_file(status)
                     : fs::is_directory(status) || fs::is_regular_file(status);
}

}  // namespace

EnclosingRoots find_enclosing_roots(const std::string& resolved) {
    EnclosingRoots roots;
    if (resolved.empty()) return roots;
    fs::path folder = fs::u8path(resolved);
    for (;;) {
        if (roots.git.kind == NO_ROOT && holds(folder, ".git", false)) {
            roots.git = ProjectRoot{GIT_ROOT, folder.u8string()};
        }
        if (roots.build.kind == NO_ROOT) {
            for (const char* name : BUILD_FILES) {
                if (!holds(folder, name, true)) continue;
                roots.build = ProjectRoot{BUILD_ROOT, folder.u8string()};
                break;
            }
        }
        if (roots.git.kind != NO_ROOT && roots.build.kind != NO_ROOT) break;
        const fs::path parent = folder.parent_path();
        if (parent == folder || parent.empty()) break;
        folder = parent;
    }
    return roots;
}

}  // namespace tovrin
