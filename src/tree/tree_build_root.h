// The root of the build a path is a module of: the folder above it whose pom.xml or
// settings file lists, through a chain of listings, the module that holds the path.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "driver/project_root.h"

namespace tovrin {

// One listing on the way from a build's root to a module: the build file that lists it
// and the module's folder, both relative to the root.
struct BuildListing {
    std::string file;
    std::string module;
    bool gradle = false;  // a settings file's include, else a pom's <module>
};

// Which folder above a path is its build's root; what each build file lists is read once
// for the whole run.
class BuildRoots {
public:
    // The outermost of `builds` (folders with build files, as find_enclosing_roots gives
    // them, nearest first) whose build lists a module folder that holds `resolved` (an
    // absolute path, links followed, "/" between its parts), and in `chain` the listings
    // that lead there from it; false where none of them does. A build lists what its
    // pom.xml lists as modules and what its settings.gradle or settings.gradle.kts
    // includes, and what the pom of each module it lists lists in turn, however deep,
    // "../" and all; a module's own folder is no module of its own.
    bool outermost_listing(const std::vector<BuildFolder>& builds, const std::string& resolved,
                           ProjectRoot& root, std::vector<BuildListing>& chain);

private:
    struct Module {
        std::string folder;  // absolute, links followed, "/" between its parts
        std::string file;    // the build file that lists it, absolute
        bool gradle = false;
        int via = -1;  // the module whose pom lists it, -1 for the root's own build files
    };
    struct Reach {
        std::vector<Module> modules;
        std::map<std::string, size_t> by_folder;
    };

    // A build file to read for the modules it lists: a pom.xml or a settings file, and
    // the module of `modules` it is the pom of (-1 for the build's own).
    struct Listing {
        std::string file;  // absolute
        bool gradle;
        int via;
    };
    const Reach& reach_of(const BuildFolder& build);
    static void take_listed(const std::string& root, const Listing& listing,
                            const std::vector<std::string>& listed, Reach& reach,
                            std::deque<Listing>& listings);

    std::map<std::string, Reach> reaches_;  // by the build's folder
};

}  // namespace tovrin
