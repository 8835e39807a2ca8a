#include "tree/tree_walk.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "driver/file_identity.h"

namespace tovrin {

namespace fs = std::filesystem;

namespace {

bool is_java_name(const std::string& name) {
    const std::string suffix = ".java";
    return name.size() >= suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Adds the .java files of `folder` and below; `shown` is how the folder is named in
// paths, `relative` where it lies under -o DIR, or `unplaced` why it lies nowhere there.
void walk_folder(const fs::path& folder, const std::string& shown, const std::string& relative,
                 const std::string& unplaced, TreeListing& out) {
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) {
        out.errors.push_back({shown, error.message()});
        return;
    }
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().u8string();
        if (name.empty() || name[0] == '.') continue;
        const std::string path = join(shown, name);
        const std::string inner = join(relative, name);
        // A symbolic link to a folder is not followed; one to a file is a file. The
        // entry's type comes with the listing where the file system gives it, so most
        // entries need no call of their own.
        const bool link = entries->is_symlink(error);
        if (!link && entries->is_directory(error)) {
            walk_folder(entries->path(), path, inner, unplaced, out);
        } else if (is_java_name(name) && entries->is_regular_file(error)) {
            out.files.push_back(
                TreeFile{path, unplaced.empty() ? inner : "", unplaced, FileIdentity{}});
        }
    }
    if (error) out.errors.push_back({shown, error.message()});
}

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

// Sorts the files by path and keeps the first of those that name one path twice, and
// with NAME_ONCE of those that name one file twice.
void order_and_merge(std::vector<TreeFile>& files, NamesOfOneFile each) {
    std::sort(files.begin(), files.end(),
              [](const TreeFile& a, const TreeFile& b) { return a.path < b.path; });
    std::set<std::string> names;
    std::set<std::pair<uint64_t, uint64_t>> seen;
    std::vector<TreeFile> kept;
    for (TreeFile& file : files) {
        if (!names.insert(fs::u8path(file.path).lexically_normal().generic_u8string()).second) {
            continue;
        }
        const bool known = path_identity(file.path, file.identity) && file.identity.regular;
        if (known && each == NAME_ONCE &&
            !seen.insert({file.identity.volume, file.identity.index}).second) {
            continue;
        }
        kept.push_back(std::move(file));
    }
    files = std::move(kept);
}

}  // namespace

TreeListing list_files(const std::vector<std::string>& paths, PlaceOfResults place,
                       NamesOfOneFile names) {
    TreeListing out;
    for (const std::string& path : paths) {
        std::error_code error;
        const fs::path p = fs::u8path(path);
        const fs::file_status status = fs::status(p, error);
        std::string unplaced;
        const std::string as_given = place == PLACE_AS_GIVEN ? place_as_given(p, unplaced) : "";
        if (error) {
            out.errors.push_back({path, error.message()});
        } else if (fs::is_directory(status)) {
            walk_folder(p, path, as_given, unplaced, out);
        } else if (place == PLACE_AS_GIVEN) {
            out.files.push_back(TreeFile{path, as_given, unplaced, FileIdentity{}});
        } else {
            out.files.push_back(TreeFile{path, p.filename().u8string(), "", FileIdentity{}});
        }
    }
    order_and_merge(out.files, names);
    return out;
}

bool read_name_list(std::FILE* list, bool nul_separated, std::vector<std::string>& names) {
    const int end = nul_separated ? 0 : static_cast<unsigned char>('\n');
    std::string name;
    for (int c = std::fgetc(list); c != EOF; c = std::fgetc(list)) {
        if (c != end) {
            name += static_cast<char>(c);
            continue;
        }
        if (!nul_separated && !name.empty() && name.back() == '\r') name.pop_back();
        if (!name.empty()) names.push_back(name);
        name.clear();
    }
    if (!name.empty()) names.push_back(name);
    return std::ferror(list) == 0;
}

}  // namespace tovrin
