#include "tree/tree_plan.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <utility>

#include "driver/folder.h"
#include "driver/path_join.h"

namespace tovrin {

namespace fs = std::filesystem;

namespace {

// The place's name as the output's file system tells names apart: letter case aside
// where it `ignores_case`.
std::string place_key(const std::string& relative, bool ignores_case) {
    std::string key = fs::u8path(relative).lexically_normal().generic_u8string();
    if (ignores_case) {
        std::transform(key.begin(), key.end(), key.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    }
    return key;
}

// Whether `inner` lies below `outer`, not being it.
bool strictly_inside(const fs::path& inner, const fs::path& outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty()) continue;  // the empty last part of a path ending in a separator
        if (i == inner.end() || *i != *o) return false;
    }
    for (; i != inner.end(); ++i) {
        if (!i->empty()) return true;
    }
    return false;
}

}  // namespace

std::string output_folder_refusal(const std::string& output) {
    for (fs::path at = fs::u8path(output); !at.empty(); at = at.parent_path()) {
        const ResolvedPath found = resolve_named_path(at.u8string());
        if (!found.exists) {
            if (at == at.parent_path()) break;
            continue;
        }
        if (found.folder) break;
        const std::string in_way = at.u8string();
        if (in_way == output) return "the -o folder " + output + " is not a folder";
        std::string refusal = "the -o folder " + output + " cannot be made: ";
        return refusal.append(in_way).append(" is not a folder");
    }
    return std::string();
}

std::vector<std::string> paths_without_java(const std::vector<std::string>& paths,
                                            const TreeListing& listing) {
    const auto holds = [](const std::string& path, const TreeFile& file) {
        if (file.role != FILE_OF_RUN || file.path.compare(0, path.size(), path) != 0) return false;
        return file.path.size() == path.size() || path.back() == '/' ||
               file.path[path.size()] == '/';
    };
    std::vector<std::string> empty;
    for (const std::string& path : paths) {
        const auto unlisted = [&](const ListingError& error) { return error.path == path; };
        if (std::any_of(listing.errors.begin(), listing.errors.end(), unlisted)) continue;
        const auto of_path = [&](const TreeFile& file) { return holds(path, file); };
        if (std::none_of(listing.files.begin(), listing.files.end(), of_path))
            empty.push_back(path);
    }
    return empty;
}

std::vector<std::string> output_refusals(const std::string& output,
                                         const std::vector<std::string>& names,
                                         const std::vector<TreeFile>& files, bool ignores_case) {
    std::vector<std::string> refusals;
    const fs::path out = fs::u8path(resolve_named_path(output).path);
    for (const std::string& name : names) {
        const ResolvedPath given = resolve_named_path(name);
        const fs::path in = fs::u8path(given.path);
        std::string refusal;
        if (given.folder && strictly_inside(out, in)) {
            refusal.append("the -o folder ").append(output);
            refusal.append(" lies inside the input folder ").append(name);
        } else if (strictly_inside(in, out)) {
            refusal.append("the input ").append(name);
            refusal.append(" lies inside the -o folder ").append(output);
        }
        if (!refusal.empty()) refusals.push_back(std::move(refusal));
    }
    std::map<std::string, const TreeFile*> places;
    for (const TreeFile& file : files) {
        if (file.relative.empty()) continue;
        const auto taken = places.emplace(place_key(file.relative, ignores_case), &file);
        if (!taken.second) {
            refusals.push_back(taken.first->second->path + " and " + file.path +
                               " would both have their result at " +
                               joined_path(output, taken.first->second->relative));
        }
    }
    return refusals;
}

}  // namespace tovrin
