#include "tree/tree_diff.h"

#include <dtl/dtl.hpp>
#include <filesystem>
#include <vector>

#include "driver/file_identity.h"
#include "driver/folder.h"
#include "tree/tree_names.h"

namespace tovrin {

namespace {

// The lines of a text, each with its line feed (the last may have none).
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t feed = text.find('\n');
        const size_t size = feed == std::string_view::npos ? text.size() : feed + 1;
        lines.push_back(text.substr(0, size));
        text.remove_prefix(size);
    }
    return lines;
}

template <class Element>
void append_line(std::string& out, const char* mark, const Element& element) {
    const std::string_view line = element.first;
    out += mark;
    out.append(line.data(), line.size());
    if (line.empty() || line.back() != '\n') out += "\n\\ No newline at end of file\n";
}

template <class Elements>
void append_lines(std::string& out, const Elements& elements) {
    for (const auto& element : elements) {
        const dtl::edit_t type = element.second.type;
        append_line(out, type == dtl::SES_ADD ? "+" : type == dtl::SES_DELETE ? "-" : " ", element);
    }
}

// "START,COUNT" of a hunk's range; an empty range names the line before it.
std::string range(long long start, long long count) {
    if (count == 0 && start > 0) --start;
    return std::to_string(start) + "," + std::to_string(count);
}

}  // namespace

namespace fs = std::filesystem;

std::string diff_base() {
    std::string current = resolve_named_path(".").path;
    for (fs::path at = fs::u8path(current); !at.empty(); at = at.parent_path()) {
        FileIdentity found;
        if (path_identity((at / ".git").u8string(), found)) return at.u8string();
        if (at == at.parent_path()) break;
    }
    return current;
}

std::string diff_path(const std::string& base, const std::string& path) {
    const fs::path given = fs::u8path(path);
    // The folder is resolved as the base is; the file's own name is kept, link or not.
    const fs::path folder = given.has_parent_path() ? given.parent_path() : fs::path(".");
    const fs::path resolved = fs::u8path(resolve_named_path(folder.u8string()).path);
    const fs::path relative = (resolved / given.filename()).lexically_relative(fs::u8path(base));
    std::string name = relative.generic_u8string();
    if (base.empty() || name.empty() || name == ".." || name.compare(0, 3, "../") == 0) {
        return given.generic_u8string();
    }
    return name;
}

std::string unified_diff(const std::string& path, std::string_view before, std::string_view after) {
    if (before == after) return std::string();
    const std::vector<std::string_view> a = lines_of(before);
    const std::vector<std::string_view> b = lines_of(after);
    dtl::Diff<std::string_view, std::vector<std::string_view>> diff(a, b);
    diff.compose();
    diff.composeUnifiedHunks();
    const std::string old_name = diff_name("a/" + path);
    const std::string new_name = diff_name("b/" + path);
    std::string out = "diff --git " + old_name + " " + new_name + "\n--- " + old_name + "\n+++ " +
                      new_name + "\n";
    for (const auto& hunk : diff.getUniHunks()) {
        out += "@@ -" + range(hunk.a, hunk.b) + " +" + range(hunk.c, hunk.d) + " @@\n";
        append_lines(out, hunk.common[0]);
        append_lines(out, hunk.change);
        append_lines(out, hunk.common[1]);
    }
    return out;
}

}  // namespace tovrin
