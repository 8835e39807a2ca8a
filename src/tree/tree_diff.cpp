#include "tree/tree_diff.h"

#include <dtl/dtl.hpp>
#include <vector>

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

std::string unified_diff(const std::string& path, std::string_view before, std::string_view after) {
    if (before == after) return std::string();
    const std::vector<std::string_view> a = lines_of(before);
    const std::vector<std::string_view> b = lines_of(after);
    dtl::Diff<std::string_view, std::vector<std::string_view>> diff(a, b);
    diff.compose();
    diff.composeUnifiedHunks();
    const std::string name = diff_name(path);
    std::string out = "--- " + name + "\n+++ " + name + "\n";
    for (const auto& hunk : diff.getUniHunks()) {
        out += "@@ -" + range(hunk.a, hunk.b) + " +" + range(hunk.c, hunk.d) + " @@\n";
        append_lines(out, hunk.common[0]);
        append_lines(out, hunk.change);
        append_lines(out, hunk.common[1]);
    }
    return out;
}

}  // namespace tovrin
