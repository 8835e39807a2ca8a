#include "tree/tree_project.h"

#include <filesystem>
#include <map>
#include <new>
#include <set>
#include <unordered_set>
#include <utility>

#include "driver/folder.h"
#include "driver/path_join.h"
#include "driver/project_root.h"
#include "driver/run_command.h"
#include "driver/source_text.h"
#include "tree/tree_ignore.h"

namespace tovrin {

namespace fs = std::filesystem;

namespace {

constexpr const char* PROJECT_PATTERNS = ".tovrinignore";

struct Project {
    std::string root;                         // absolute, "/" between its parts
    bool git = false;                         // the root is a git work tree's
    std::unordered_set<std::string> ignored;  // what git ignores, relative to the root
    // The git work trees below a build root whose ignored files are in `ignored`.
    std::set<std::string> work_trees;
    IgnorePatterns patterns;    // .tovrinignore, then --exclude
    bool walked_whole = false;  // a name given is the root itself
};

// The root taken for one name, and why.
struct RootChoice {
    ProjectRoot root;
    std::vector<BuildListing> listings;  // a build root: the listings that reach the name
    std::string work_tree;  // a build root above the git work tree that holds the name: its root
};

// What was found of one name.
struct NameInfo {
    int project = -1;      // -1: in no project
    std::string relative;  // the name's path below the project's root ("" for the root)
    bool folder = false;
    bool git_rules = true;      // what git ignores is set aside below it
    bool pattern_rules = true;  // what the patterns exclude is set aside below it
};

std::string generic(const std::string& path) {
    return fs::u8path(path).generic_u8string();
}

// `path` below `root`, both absolute and generic; false where it is not below it.
bool relative_to(const std::string& root, const std::string& path, std::string& relative) {
    if (path == root) {
        relative.clear();
        return true;
    }
    const size_t length = !root.empty() && root.back() == '/' ? root.size() : root.size() + 1;
    if (path.size() <= length || path.compare(0, root.size(), root) != 0 ||
        path[length - 1] != '/') {
        return false;
    }
    relative = path.substr(length);
    return true;
}

// The folders of `builds` that hold `top` (with `above`), else those below it; `top`
// itself is neither.
std::vector<BuildFolder> builds_beside(const std::vector<BuildFolder>& builds,
                                       const std::string& top, bool above) {
    std::vector<BuildFolder> kept;
    for (const BuildFolder& build : builds) {
        std::string below;
        const std::string path = generic(build.path);
        const bool is_above = relative_to(path, top, below) && !below.empty();
        const bool is_below = relative_to(top, path, below) && !below.empty();
        if (above ? is_above : is_below) kept.push_back(build);
    }
    return kept;
}

// A note of `kind` on `path`, the rest of it empty.
ProjectNote project_note(ProjectNote::Kind kind, const std::string& path, const std::string& reason,
                         bool git) {
    ProjectNote note;
    note.kind = kind;
    note.path = path;
    note.reason = reason;
    note.git = git;
    return note;
}

// What git ignores in the work tree at `root`, each path relative to it; false where
// git cannot tell, `reason` saying why.
bool git_ignored(const std::string& root, std::unordered_set<std::string>& ignored,
                 std::string& reason) {
    const CommandResult git = run_command(
        {"git", "-C", root, "ls-files", "-z", "--others", "--ignored", "--exclude-standard"});
    if (git.failure.failed()) {
        reason = "git cannot be run: " + git.failure.reason();
        return false;
    }
    if (git.status != 0) {
        reason = "git ls-files ended with status " + std::to_string(git.status);
        return false;
    }
    for (size_t at = 0; at < git.output.size();) {
        const size_t end = git.output.find('\0', at);
        if (end == std::string::npos) break;
        ignored.emplace(git.output, at, end - at);
        at = end + 1;
    }
    return true;
}

// Whether git ignores the folder `relative` of the work tree at `root`.
bool git_ignores_folder(const std::string& root, const std::string& relative) {
    const CommandResult git =
        run_command({"git", "-C", root, "check-ignore", "-q", "--", relative});
    return git.succeeded();
}

// Reads the project's .tovrinignore, where there is one; false where it is there but
// cannot be read whole.
bool read_project_patterns(const std::string& root, IgnorePatterns& patterns,
                           ProjectOutcome& outcome) {
    const std::string path = joined_path(root, PROJECT_PATTERNS);
    if (!resolve_named_path(path).exists) return true;
    SourceText text;
    text.keep_zero_bytes();
    FileIdentity identity;
    const SourceText::Status status = text.read_file(path.c_str(), identity);
    if (status == SourceText::READ_NO_MEMORY) throw std::bad_alloc();
    if (status != SourceText::READ_OK) {
        outcome.unreadable = path;
        outcome.unreadable_reason = text.failure().reason();
        return false;
    }
    patterns.add("", std::string_view(text.data(), text.size()));
    return true;
}

class Projects {
public:
    Projects(const WalkPlan& plan, ProjectOutcome& outcome) : plan_(plan), outcome_(outcome) {
        for (const std::string& pattern : plan.excludes) loose_.add("", pattern);
    }

    // Finds the project of each name; false where a .tovrinignore cannot be read.
    bool find(const std::vector<std::string>& names, bool named);
    void set_aside(const std::vector<std::string>& names, bool named, TreeListing& listing) const;
    void add_context(TreeListing& listing);

private:
    NameInfo look_at(const std::string& name, bool named);
    RootChoice root_of(const EnclosingRoots& roots, const std::string& resolved, bool folder);
    bool project_at(const std::string& root_path, const RootChoice& choice, int& index);
    void ask_work_tree(Project& project, const std::string& work_tree);
    bool know(const EnclosingRoots& roots, const std::string& resolved, bool folder,
              NameInfo& info);
    const IgnorePatterns& patterns_of(const NameInfo& info) const {
        return info.project < 0 ? loose_ : projects_[static_cast<size_t>(info.project)].patterns;
    }

    const WalkPlan& plan_;
    ProjectOutcome& outcome_;
    IgnorePatterns loose_;  // --exclude, relative to a PATH in no project
    std::vector<Project> projects_;
    BuildRoots build_roots_;
    std::map<std::string, int> by_root_;
    std::vector<NameInfo> infos_;
    std::set<std::string> named_files_;  // the files named as PATHs, by their keys
    // The roots found for the folder of a listed name, by that folder as named: a long
    // list mostly names a few folders many times.
    std::map<std::string, std::pair<std::string, EnclosingRoots>> folders_;
    bool failed_ = false;
};

bool Projects::find(const std::vector<std::string>& names, bool named) {
    infos_.reserve(names.size());
    for (const std::string& name : names) {
        infos_.push_back(look_at(name, named));
        if (failed_) return false;
        if (named && !infos_.back().folder) named_files_.insert(path_key(name));
    }
    return true;
}

NameInfo Projects::look_at(const std::string& name, bool named) {
    NameInfo info;
    const fs::path path = fs::u8path(name);
    if (!named && is_java_name(name) && path.has_parent_path()) {
        // A listed file: its folder is looked at once for all the names in it.
        const std::string folder = path.parent_path().u8string();
        auto found = folders_.find(folder);
        if (found == folders_.end()) {
            const std::string resolved = generic(resolve_named_path(folder).path);
            found =
                folders_.emplace(folder, std::make_pair(resolved, find_enclosing_roots(resolved)))
                    .first;
        }
        const std::string resolved = joined_path(found->second.first, path.filename().u8string());
        if (!know(found->second.second, resolved, false, info)) failed_ = true;
        return info;
    }
    const ResolvedPath resolved = resolve_named_path(name);
    const std::string absolute = generic(resolved.path);
    if (!know(find_enclosing_roots(absolute), absolute, resolved.folder, info)) failed_ = true;
    return info;
}

// The root of the project of the name at `resolved`, a folder when `folder`. Outside a
// git work tree: the outermost build that lists the module holding it (a Maven module of
// a reactor, a Gradle project of a multi-project build, with no .git to tell), else the
// nearest build file's folder. Inside one: the work tree's root, or such a build above
// it; but for a folder git ignores, the same taken below the work tree's root only.
RootChoice Projects::root_of(const EnclosingRoots& roots, const std::string& resolved,
                             bool folder) {
    RootChoice choice;
    std::string relative;
    const std::string git_root = roots.git.kind == NO_ROOT ? "" : generic(roots.git.path);
    if (git_root.empty() || !relative_to(git_root, resolved, relative)) {
        if (!build_roots_.outermost_listing(roots.builds, resolved, choice.root, choice.listings)) {
            choice.root = roots.build;
        }
        return choice;
    }
    // A folder git ignores is taken whole, as outside the work tree: a tree unpacked in
    // the project's scratch folder is no part of the project.
    if (!folder || relative.empty() || !git_ignores_folder(git_root, relative)) {
        if (build_roots_.outermost_listing(builds_beside(roots.builds, git_root, true), resolved,
                                           choice.root, choice.listings)) {
            choice.work_tree = git_root;
        } else {
            choice.root = roots.git;
        }
        return choice;
    }
    outcome_.notes.push_back(project_note(ProjectNote::FOLDER_IGNORED, resolved, "", false));
    const std::vector<BuildFolder> below = builds_beside(roots.builds, git_root, false);
    if (!build_roots_.outermost_listing(below, resolved, choice.root, choice.listings) &&
        !below.empty()) {
        choice.root = ProjectRoot{BUILD_ROOT, below.front().path};
    }
    return choice;
}

// The project at `root_path`, taken for `choice`, found the first time it is asked for:
// what git ignores there and its patterns; false where they cannot be read.
bool Projects::project_at(const std::string& root_path, const RootChoice& choice, int& index) {
    const auto known = by_root_.find(root_path);
    if (known != by_root_.end()) {
        index = known->second;
        return true;
    }
    Project project;
    project.root = root_path;
    project.git = choice.root.kind == GIT_ROOT;
    ProjectNote found = project_note(ProjectNote::PROJECT_FOUND, root_path, "", project.git);
    found.context = plan_.reads_project && plan_.reads_uses;
    found.listings = choice.listings;
    found.work_tree = choice.work_tree;
    outcome_.notes.push_back(std::move(found));
    if (project.git && plan_.ignores) {
        std::string reason;
        if (!git_ignored(root_path, project.ignored, reason)) {
            outcome_.notes.push_back(
                project_note(ProjectNote::GIT_FAILED, root_path, reason, true));
        }
    } else if (!project.git && plan_.ignores && choice.work_tree.empty()) {
        outcome_.notes.push_back(project_note(ProjectNote::NO_WORK_TREE, root_path, "", false));
    }
    if (!read_project_patterns(root_path, project.patterns, outcome_)) return false;
    for (const std::string& pattern : plan_.excludes) project.patterns.add("", pattern);
    index = static_cast<int>(projects_.size());
    by_root_.emplace(root_path, index);
    projects_.push_back(std::move(project));
    return true;
}

// Adds what git ignores in the work tree at `work_tree`, below the build root of
// `project`, to what the project sets aside, the first time it is asked for.
void Projects::ask_work_tree(Project& project, const std::string& work_tree) {
    if (!plan_.ignores || !project.work_trees.insert(work_tree).second) return;
    std::string below;
    if (!relative_to(project.root, work_tree, below)) return;
    std::unordered_set<std::string> ignored;
    std::string reason;
    if (!git_ignored(work_tree, ignored, reason)) {
        outcome_.notes.push_back(project_note(ProjectNote::GIT_FAILED, work_tree, reason, true));
        return;
    }
    for (const std::string& path : ignored) project.ignored.insert(joined_path(below, path));
}

// Takes the project the roots make for the name at `resolved`.
bool Projects::know(const EnclosingRoots& roots, const std::string& resolved, bool folder,
                    NameInfo& info) {
    info.folder = folder;
    const RootChoice choice = root_of(roots, resolved, folder);
    if (choice.root.kind == NO_ROOT) return true;
    const std::string root_path = generic(choice.root.path);
    if (!relative_to(root_path, resolved, info.relative)) return true;
    if (!project_at(root_path, choice, info.project)) return false;
    Project& project = projects_[static_cast<size_t>(info.project)];
    if (!choice.work_tree.empty()) ask_work_tree(project, choice.work_tree);
    if (folder && info.relative.empty()) project.walked_whole = true;
    info.git_rules = project.git || !choice.work_tree.empty();
    if (folder && !info.relative.empty() && project.patterns.excludes(info.relative, true)) {
        // A folder given that the patterns exclude is taken whole, as named.
        outcome_.notes.push_back(project_note(ProjectNote::FOLDER_EXCLUDED, resolved, "", false));
        info.pattern_rules = false;
    }
    return true;
}

void Projects::set_aside(const std::vector<std::string>& names, bool named,
                         TreeListing& listing) const {
    for (TreeFile& file : listing.files) {
        if (file.role != FILE_OF_RUN) continue;
        const NameInfo& info = infos_[file.given];
        const std::string_view below = path_below(file, names[file.given]);
        // A file named as a PATH is always taken, found by a folder given too.
        if (named && named_files_.count(path_key(file.path)) != 0) continue;
        std::string relative;
        if (info.project >= 0) {
            relative = joined_path(info.relative, below);
        } else {
            relative = below.empty() ? path_key(file.path) : std::string(below);
        }
        bool aside = false;
        if (info.project >= 0 && info.git_rules) {
            aside = projects_[static_cast<size_t>(info.project)].ignored.count(relative) != 0;
        }
        if (!aside && info.pattern_rules) aside = patterns_of(info).excludes(relative, false);
        if (!aside) continue;
        file.role = FILE_FOR_USES;
        file.origin = USES_SET_ASIDE;
        file.relative.clear();
        file.unplaced.clear();
    }
}

void Projects::add_context(TreeListing& listing) {
    const std::string here = generic(resolve_named_path(".").path);
    const std::string output =
        plan_.output_folder.empty() ? "" : generic(resolve_named_path(plan_.output_folder).path);
    for (const Project& project : projects_) {
        if (project.walked_whole) continue;
        // Named from the current folder, as the paths given are, where it can be.
        std::string shown = project.root;
        const fs::path relative = fs::u8path(project.root).lexically_relative(fs::u8path(here));
        if (!relative.empty()) shown = relative.generic_u8string();
        TreeListing context =
            list_files({shown}, PLACE_AS_GIVEN, NAME_ONCE, JAVA_FILES_ONLY, plan_.workers);
        std::string output_below;
        const bool output_inside =
            !output.empty() && relative_to(project.root, output, output_below);
        std::vector<TreeFile> kept;
        for (TreeFile& file : context.files) {
            const std::string below(path_below(file, shown));
            if (output_inside &&
                (output_below.empty() || below == output_below ||
                 below.compare(0, output_below.size() + 1, output_below + "/") == 0)) {
                continue;
            }
            if (shown == "." && file.path.compare(0, 2, "./") == 0) file.path.erase(0, 2);
            file.origin =
                project.ignored.count(below) != 0 || project.patterns.excludes(below, false)
                    ? USES_SET_ASIDE
                    : USES_OF_PROJECT;
            kept.push_back(std::move(file));
        }
        context.files = std::move(kept);
        add_uses_from(listing, std::move(context));
    }
}

}  // namespace

ProjectOutcome take_projects(const WalkPlan& plan, const std::vector<std::string>& names,
                             bool named, TreeListing& listing) {
    ProjectOutcome outcome;
    Projects projects(plan, outcome);
    if (!projects.find(names, named)) return outcome;
    projects.set_aside(names, named, listing);
    if (!plan.reads_uses) {
        // Without the passes nothing is read for its uses: what is set aside is left out.
        std::vector<TreeFile> files;
        for (TreeFile& file : listing.files) {
            if (file.role != FILE_FOR_USES) files.push_back(std::move(file));
        }
        listing.files = std::move(files);
        return outcome;
    }
    if (plan.reads_project) projects.add_context(listing);
    return outcome;
}

}  // namespace tovrin
