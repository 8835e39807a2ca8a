#include "tree/tree_build_root.h"

#include <cstddef>
#include <deque>
#include <filesystem>
#include <new>
#include <set>
#include <string_view>
#include <utility>

#include "driver/file_identity.h"
#include "driver/folder.h"
#include "driver/path_join.h"
#include "driver/source_text.h"
#include "tree/tree_build_files.h"

namespace tovrin {

namespace fs = std::filesystem;

namespace {

// At most this many build files are read for one build's listings: a chain of "../"
// cannot lead the reading through the whole file system.
constexpr size_t MOST_LISTINGS = 65536;

std::string generic(const std::string& path) {
    return fs::u8path(path).generic_u8string();
}

bool absolute_listed(const std::string& path) {
    return (!path.empty() && path[0] == '/') || (path.size() >= 3 && path[1] == ':');
}

// `path` relative to `root`, "/" between its parts; "." for the root itself.
std::string shown_below(const std::string& root, const std::string& path) {
    const fs::path relative = fs::u8path(path).lexically_relative(fs::u8path(root));
    return relative.empty() ? path : relative.generic_u8string();
}

// The text of the build file at `path`; false where it cannot be read (it then lists
// nothing).
bool read_build_file(const std::string& path, std::string& text) {
    SourceText source;
    FileIdentity identity;
    const SourceText::Status status = source.read_regular_file(path.c_str(), identity);
    if (status == SourceText::READ_NO_MEMORY) throw std::bad_alloc();
    if (status != SourceText::READ_OK) return false;
    text.assign(source.data(), source.size());
    return true;
}

}  // namespace

const BuildRoots::Reach& BuildRoots::reach_of(const BuildFolder& build) {
    const std::string root = generic(build.path);
    const auto known = reaches_.find(root);
    if (known != reaches_.end()) return known->second;
    Reach& reach = reaches_[root];
    std::deque<Listing> listings;
    if (build.pom) listings.push_back({joined_path(root, "pom.xml"), false, -1});
    if (build.settings) listings.push_back({joined_path(root, "settings.gradle"), true, -1});
    if (build.settings_kts) {
        listings.push_back({joined_path(root, "settings.gradle.kts"), true, -1});
    }
    std::set<std::string> read;
    while (!listings.empty() && read.size() < MOST_LISTINGS) {
        const Listing listing = std::move(listings.front());
        listings.pop_front();
        std::string text;
        if (!read.insert(listing.file).second || !read_build_file(listing.file, text)) continue;
        const std::vector<std::string> listed =
            listing.gradle ? gradle_included_folders(text) : pom_modules(text);
        take_listed(root, listing, listed, reach, listings);
    }
    return reach;
}

// Notes the modules `listing` lists, each once, and the pom of each Maven module as a
// listing to read in its turn.
void BuildRoots::take_listed(const std::string& root, const Listing& listing,
                             const std::vector<std::string>& listed, Reach& reach,
                             std::deque<Listing>& listings) {
    const std::string folder = fs::u8path(listing.file).parent_path().generic_u8string();
    for (const std::string& entry : listed) {
        const ResolvedPath resolved =
            resolve_named_path(absolute_listed(entry) ? entry : joined_path(folder, entry));
        if (resolved.path.empty()) continue;
        std::string module = generic(resolved.path);
        std::string pom = joined_path(module, "pom.xml");
        // A module named by its pom file (Maven takes a listed path that is a file so).
        if (!listing.gradle && resolved.exists && !resolved.folder) {
            pom = module;
            module = fs::u8path(module).parent_path().generic_u8string();
        }
        if (module == root || reach.by_folder.count(module) != 0) continue;
        const int index = static_cast<int>(reach.modules.size());
        reach.by_folder.emplace(module, reach.modules.size());
        reach.modules.push_back({module, listing.file, listing.gradle, listing.via});
        // A Gradle build has one settings file; a Maven module may aggregate more.
        if (!listing.gradle) listings.push_back({pom, false, index});
    }
}

bool BuildRoots::outermost_listing(const std::vector<BuildFolder>& builds,
                                   const std::string& resolved, ProjectRoot& root,
                                   std::vector<BuildListing>& chain) {
    for (auto build = builds.rbegin(); build != builds.rend(); ++build) {
        if (!build->pom && !build->settings && !build->settings_kts) continue;
        const std::string top = generic(build->path);
        const Reach& reach = reach_of(*build);
        if (reach.modules.empty()) continue;
        // The module that holds the path: the path itself, or the nearest folder above it
        // that is listed, below the build's own folder.
        for (std::string at = resolved; at.size() > top.size();) {
            const auto found = reach.by_folder.find(at);
            if (found == reach.by_folder.end()) {
                const size_t cut = at.find_last_of('/');
                if (cut == std::string::npos || cut == 0) break;
                at.resize(cut);
                continue;
            }
            chain.clear();
            for (int m = static_cast<int>(found->second); m >= 0;
                 m = reach.modules[static_cast<size_t>(m)].via) {
                const Module& module = reach.modules[static_cast<size_t>(m)];
                chain.insert(chain.begin(),
                             BuildListing{shown_below(top, module.file),
                                          shown_below(top, module.folder), module.gradle});
            }
            root = ProjectRoot{BUILD_ROOT, build->path};
            return true;
        }
    }
    return false;
}

}  // namespace tovrin
