#include "tree/tree_walk.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <iterator>
#include <set>
#include <string_view>
#include <system_error>

#include "driver/file_identity.h"
#include "driver/folder.h"
#include "driver/path_join.h"
#include "tree/tree_names.h"
#include "tree/tree_scan.h"

namespace tovrin {

namespace fs = std::filesystem;

namespace {

// How many files the scan found, in its folders and below.
size_t files_in(const FolderScan& scan) {
    size_t files = 0;
    for (const FolderScan::Entry& entry : scan.entries) {
        if (entry.entry.kind != ENTRY_FOLDER) {
            ++files;
        } else if (entry.inside) {
            files += files_in(*entry.inside);
        }
    }
    return files;
}

// The walk of the paths given, into one listing and its folders.
struct Walk {
    TreeListing& out;
    std::shared_ptr<FolderTable> folders;
    NamesOfOneFile names;
    OtherFiles others;
    unsigned workers;
    size_t given = 0;  // the path being walked

    // Adds the .java files of folder `index` and below (what `scan` found, let go of as
    // it is taken, so that the scan and the listing are not both held whole), and with
    // OTHER_FILES_TOO its other regular files as files to copy; `shown` is how the
    // folder is named in paths, `relative` where it lies under -o DIR, or `unplaced` why
    // it lies nowhere there. With OTHER_FILES_TOO a hidden name ('.' first) is taken
    // too, but for ".git", and all it holds is copied as it is (`hidden`).
    void folder(size_t index, FolderScan& scan, const std::string& shown,
                const std::string& relative, const std::string& unplaced, bool hidden = false) {
        for (FolderScan::Entry& found : scan.entries) {
            std::string& name = found.entry.name;
            const bool dot = name[0] == '.';
            const std::string path = joined_path(shown, name);
            const std::string inner = joined_path(relative, name);
            if (found.entry.kind == ENTRY_FOLDER) {
                if (found.opened.failed()) {
                    out.errors.push_back({path, found.opened.reason()});
                    continue;
                }
                const size_t added = folders->add_inside(index, name, found.identity);
                this->folder(added, *found.inside, path, inner, unplaced, hidden || dot);
                found.inside.reset();
                continue;
            }
            const bool copied = hidden || dot || !is_java_name(name);
            out.files.push_back(TreeFile{path, unplaced.empty() ? inner : "", unplaced,
                                         found.identity, folders, index, std::move(name)});
            out.files.back().given = given;
            if (copied) out.files.back().role = FILE_TO_COPY;
        }
        if (scan.listed.failed()) out.errors.push_back({shown, scan.listed.reason()});
        scan.entries.clear();
        scan.entries.shrink_to_fit();
    }

    // A path given: a folder is walked, its files placed below `in_folder`; anything else
    // is a file, in the folder its links lead to, placed at `as_file`.
    void walk_given(const std::string& path, const std::string& in_folder,
                    const std::string& as_file, const std::string& unplaced) {
        FolderHandle folder;
        FileIdentity identity;
        const std::string shown = shown_path(path);
        const Failure as_folder = open_named_folder(path, folder, identity);
        if (!as_folder.failed()) {
            const size_t index = folders->add_named(path, identity, folder);
            FolderScan scan = scan_folder(folder, others, workers);
            // Made room for at once: a list grown step by step would stand twice, for a
            // while, beside what the scan still holds.
            out.files.reserve(out.files.size() + files_in(scan));
            this->folder(index, scan, shown, in_folder, unplaced);
            return;
        }
        std::string folder_path;
        std::string name;
        Failure failure = open_folder_of_file(path, folder, identity, folder_path, name);
        FileIdentity file_identity;
        EntryKind kind = ENTRY_OTHER;
        if (!failure.failed()) failure = look_at_entry(folder, name, file_identity, kind);
        // A folder that could not be opened is told of with the reason it could not.
        if (!failure.failed() && kind == ENTRY_FOLDER) failure = as_folder;
        if (failure.failed()) {
            out.errors.push_back({shown, failure.reason()});
            return;
        }
        const size_t index = folders->add_named(folder_path, identity, folder);
        out.files.push_back(
            TreeFile{shown, as_file, unplaced, file_identity, folders, index, name});
        out.files.back().given = given;
    }
};

// The path as a place below the current folder ("" for the folder itself), or why it
// is none.
std::string place_as_given(const fs::path& path, std::string& unplaced) {
    const fs::path normal = path.lexically_normal();
    if (normal.is_absolute() || normal.has_root_name() || normal.has_root_directory()) {
        unplaced = "its name is absolute";
        return "";
    }
    if (!normal.empty() && *normal.begin() == "..") {
        unplaced = "its name leads out of the current folder";
        return "";
    }
    const std::string place = normal.generic_u8string();
    return place == "." ? "" : place;
}

// Whether the path already is its own key: ASCII, as every system reads it alike,
// with no "\" or ":" (a separator or a root name on Windows), relative or from one
// "/", and no part empty, "." or "..", so that normalizing would change nothing.
// Nearly every walked path is, and asking spares the library's work for each file.
bool is_plainly_normal(const std::string& path) {
    size_t part = path.size() > 1 && path[0] == '/' ? 1 : 0;
    for (size_t at = part;; ++at) {
        const bool end = at == path.size();
        if (end || path[at] == '/') {
            const size_t length = at - part;
            if (length == 0 || (length <= 2 && path.compare(part, length, "..", length) == 0)) {
                return false;
            }
            if (end) return true;
            part = at + 1;
        } else if (static_cast<unsigned char>(path[at]) >= 0x80 || path[at] == '\\' ||
                   path[at] == ':') {
            return false;
        }
    }
}

bool in_path_order(const TreeFile& a, const TreeFile& b) {
    return a.path < b.path;
}

// Sorts the files by path and keeps the first of those that name one path twice, and
// with NAME_ONCE of those that name one file twice.
void order_and_merge(std::vector<TreeFile>& files, NamesOfOneFile each) {
    std::sort(files.begin(), files.end(), in_path_order);
    std::vector<bool> dropped(files.size());
    {
        // A walked path is mostly its own key: only the other keys are stored apart, so a
        // large tree's paths are not held twice.
        std::deque<std::string> other_keys;
        std::set<std::string_view> names;
        std::set<std::pair<uint64_t, uint64_t>> seen;
        for (size_t i = 0; i < files.size(); ++i) {
            const TreeFile& file = files[i];
            std::string key = path_key(file.path);
            const std::string_view name = key == file.path
                                              ? std::string_view(file.path)
                                              : other_keys.emplace_back(std::move(key));
            dropped[i] = !names.insert(name).second ||
                         (file.identity.regular && each == NAME_ONCE &&
                          !seen.insert({file.identity.volume, file.identity.index}).second);
        }
    }
    // Kept in place: a second list of a tree's files would double the run's peak memory.
    size_t kept = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        if (dropped[i]) continue;
        if (kept != i) files[kept] = std::move(files[i]);
        ++kept;
    }
    files.erase(files.begin() + static_cast<std::ptrdiff_t>(kept), files.end());
}

}  // namespace

bool is_java_name(std::string_view name) {
    constexpr std::string_view suffix = ".java";
    return name.size() >= suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string_view path_below(const TreeFile& file, const std::string& given) {
    if (file.path.size() <= given.size()) return {};
    // The file's path begins with the name given, as shown.
    const std::string shown = shown_path(given);
    const size_t separator = !shown.empty() && shown.back() == '/' ? 0 : 1;
    return std::string_view(file.path).substr(given.size() + separator);
}

std::string path_key(const std::string& path) {
    if (is_plainly_normal(path)) return path;
    return fs::u8path(path).lexically_normal().generic_u8string();
}

TreeListing list_files(const std::vector<std::string>& paths, PlaceOfResults place,
                       NamesOfOneFile names, OtherFiles others, unsigned workers) {
    TreeListing out;
    Walk walk{out, std::make_shared<FolderTable>(), names, others, workers};
    for (const std::string& path : paths) {
        const fs::path p = fs::u8path(path);
        std::string unplaced;
        const std::string relative =
            place == PLACE_AS_GIVEN ? place_as_given(p, unplaced) : std::string();
        // A file given alone goes by its name under -o DIR, a folder given is its root.
        const std::string file_place = place == PLACE_AS_GIVEN ? relative : p.filename().u8string();
        walk.walk_given(path, relative, file_place, unplaced);
        ++walk.given;
    }
    order_and_merge(out.files, names);
    return out;
}

void add_uses_from(TreeListing& listing, TreeListing uses) {
    std::set<std::string> names;
    std::set<std::pair<uint64_t, uint64_t>> seen;
    for (const TreeFile& file : listing.files) {
        names.insert(path_key(file.path));
        if (file.identity.regular) seen.insert({file.identity.volume, file.identity.index});
    }
    std::vector<TreeFile> added;
    for (TreeFile& file : uses.files) {
        if (names.count(path_key(file.path)) != 0) continue;
        if (file.identity.regular && seen.count({file.identity.volume, file.identity.index}) != 0)
            continue;
        file.role = FILE_FOR_USES;
        file.relative.clear();
        file.unplaced.clear();
        added.push_back(std::move(file));
    }
    std::vector<TreeFile> files;
    files.reserve(listing.files.size() + added.size());
    std::merge(std::make_move_iterator(listing.files.begin()),
               std::make_move_iterator(listing.files.end()), std::make_move_iterator(added.begin()),
               std::make_move_iterator(added.end()), std::back_inserter(files), in_path_order);
    listing.files = std::move(files);
    for (ListingError& error : uses.errors) {
        error.for_uses = true;
        listing.errors.push_back(std::move(error));
    }
}

void read_name_list(std::string_view list, bool nul_separated, std::vector<std::string>& names) {
    const char end = nul_separated ? '\0' : '\n';
    while (!list.empty()) {
        const size_t at = list.find(end);
        std::string_view name = list.substr(0, at);
        list.remove_prefix(at == std::string_view::npos ? list.size() : at + 1);
        if (!nul_separated && !name.empty() && name.back() == '\r') name.remove_suffix(1);
        if (!name.empty()) names.emplace_back(name);
    }
}

}  // namespace tovrin
