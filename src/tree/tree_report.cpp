/*
 * Turns the outcome of each file into text: a unified diff, report lines for people, or one JSON
 * object per line. FileReporter chooses among them by the run's options. With JSON it fills a
 * FileReport that points into the FileResult and prints what json_line makes of it; otherwise it
 * erases the progress line before it writes report lines to standard error and paths or diffs
 * through print_out. Kept constants refer to other files by index, so the formatting functions
 * need the same file list the run worked on.
 */
#include "tree/tree_report.h"

#include <algorithm>
#include <dtl/dtl.hpp>
#include <nlohmann/json.hpp>

#include "tree/tree_names.h"
#include "tree/tree_output.h"

namespace tovrin {

namespace {

// The lines of a text, each with its line feed (the last may have none).
std::vector<std::string_view> lines_of(std::string_view text) {
    // The views point into `text`, which must outlive them. "a\nb" gives "a\n" and "b"; an empty
    // text gives no lines.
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
    // A line without a feed gets one here, so that the next diff line starts on its own, and then
    // the marker that tells patch the file ends without one.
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
    // Start 5 with count 0 gives "4,0"; a start of 0 stays, as there is no line before it.
    if (count == 0 && start > 0) --start;
    return std::to_string(start) + "," + std::to_string(count);
}

// A file's name in JSON: its text, or where that is not UTF-8 its bytes, so that no
// two names print alike.
nlohmann::ordered_json json_name(const std::string& name) {
    if (is_utf8(name)) return name;
    return nlohmann::ordered_json{{"bytes", base64(name)}};
}

// The words of a text separated by single spaces.
std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> words;
    for (size_t at = 0; at < text.size();) {
        // At the last word find gives npos, which min cuts to the size; `at` then passes the end
        // and the loop stops. "static final" has its ends at 6 and 12. Two spaces in a row would
        // give an empty word.
        const size_t end = std::min(text.find(' ', at), text.size());
        words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// These names go into the JSON as they stand, so a change here changes the output its readers
// parse. A reason left out of the switch yields an empty name.
const char* reason_name(NeedReason reason) {
    switch (reason) {
        case NEED_USED_ELSEWHERE: return "used-elsewhere";
        case NEED_QUALIFIED_USE: return "qualified-use";
        case NEED_DIFFERENT_VALUES: return "different-values";
        case NEED_SAME_LINE: return "same-line";
        case NEED_PUBLIC: return "public";
        case NEED_HASH_REFERENCE: return "hash-reference";
        case NEED_ANNOTATED: return "annotated";
        case NEED_IN_LITERAL: return "in-literal";
        case NEED_NAME_DECLARED: return "name-declared";
        case NEED_SPANS_LINES: return "spans-lines";
        case NEED_SHADOWED: return "shadowed";
        case NEED_SPACED_QUALIFIER: return "spaced-qualifier";
    }
    return "";
}

}  // namespace

void print(std::FILE* stream, const std::string& text) {
    (void)std::fwrite(text.data(), 1, text.size(), stream);
}

std::string unified_diff(const std::string& path, std::string_view before, std::string_view after) {
    // An empty result stands for no change, without even the two header lines; FileReporter tests
    // for it before it erases the progress line.
    if (before == after) return std::string();
    const std::vector<std::string_view> a = lines_of(before);
    const std::vector<std::string_view> b = lines_of(after);
    // Lines are compared with their feeds, so "x" and "x\n" differ: a feed added at the end shows
    // as a deleted and an added line.
    dtl::Diff<std::string_view, std::vector<std::string_view>> diff(a, b);
    diff.compose();
    diff.composeUnifiedHunks();
    const std::string name = diff_name(path);
    std::string out = "--- " + name + "\n+++ " + name + "\n";
    for (const auto& hunk : diff.getUniHunks()) {
        out += "@@ -" + range(hunk.a, hunk.b) + " +" + range(hunk.c, hunk.d) + " @@\n";
        // common[0] is the context before the change and common[1] the context after it; the
        // change must stand between them for the hunk to apply.
        append_lines(out, hunk.common[0]);
        append_lines(out, hunk.change);
        append_lines(out, hunk.common[1]);
    }
    return out;
}

std::string report_line(const std::string& path, const KeptConstant& constant,
                        const std::vector<TreeFile>& files, bool kept) {
    const NamePlace& place = constant.place;
    // `where` is built whatever the reason, even for those that do not print it, so place.file
    // must be a valid index into `files` in every KeptConstant.
    const std::string where = files[place.file].path + ":" + std::to_string(place.line);
    std::string line = path + ":" + std::to_string(constant.line) + ": " + constant.name +
                       (kept ? " kept: " : " needed: ");
    // What place.token holds depends on the reason: the other value for NEED_DIFFERENT_VALUES, the
    // kept neighbour for NEED_SAME_LINE, a word of the declaration such as "interface" for
    // NEED_PUBLIC.
    switch (constant.reason) {
        case NEED_USED_ELSEWHERE:
        case NEED_QUALIFIED_USE: line += "used as " + place.token + " in " + where; break;
        case NEED_DIFFERENT_VALUES:
            line += "declared again with value " + place.token + " in " + where;
            break;
        case NEED_SAME_LINE: line += "on the line of kept " + place.token; break;
        case NEED_PUBLIC:
            line += (place.token == "interface" ? "declared in an interface"
                                                : "declared " + place.token) +
                    ", code outside the run may use it";
            break;
        case NEED_HASH_REFERENCE: line += "referred to as #" + place.token + " in " + where; break;
        case NEED_ANNOTATED: line += "annotated with " + place.token + " in " + where; break;
        case NEED_IN_LITERAL:
            line += "named inside a literal as " + place.token + " in " + where;
            break;
        case NEED_NAME_DECLARED: line += "its name is declared again in " + where; break;
        case NEED_SPANS_LINES:
            line += "its declaration spans lines, " + place.token + " in " + where;
            break;
        case NEED_SHADOWED:
            line += "used here and declared with value " + place.token + " in " + where;
            break;
        case NEED_SPACED_QUALIFIER: line += "used as " + place.token + " in " + where; break;
    }
    return line + "\n";
}

std::string json_line(const FileReport& report, const std::vector<TreeFile>& files,
                      CrossFileMode cross_file) {
    // ordered_json keeps the keys in the order they are added here. A null pointer in the report
    // leaves its key out, so a file reported through fail() has "inlined" 0 but no lists and no
    // diff.
    nlohmann::ordered_json object;
    object["path"] = json_name(report.path);
    object["status"] = report.status;
    if (!report.error.empty()) {
        object["error"] = {{"path", json_name(report.path)}, {"reason", report.error}};
    }
    object["inlined"] = report.inlined;
    if (report.inlined_constants != nullptr) {
        nlohmann::ordered_json constants = nlohmann::ordered_json::array();
        for (const FileConstant& c : *report.inlined_constants) {
            constants.push_back({{"name", c.name},
                                 {"line", c.name_line},
                                 {"value", c.value},
                                 {"modifiers", words_of(c.modifiers)}});
        }
        object["inlined_constants"] = constants;
    }
    if (cross_file != CROSS_IGNORE && report.needed != nullptr) {
        nlohmann::ordered_json constants = nlohmann::ordered_json::array();
        for (const KeptConstant& c : *report.needed) {
            constants.push_back({{"name", c.name},
                                 {"line", c.line},
                                 {"reason", reason_name(c.reason)},
                                 {"kept", cross_file == CROSS_KEEP},
                                 {"token", c.place.token},
                                 {"file", json_name(files[c.place.file].path)},
                                 {"token_line", c.place.line}});
        }
        object["needed"] = constants;
    }
    // With --diff an unchanged file still gets the key, holding an empty string.
    if (report.diff != nullptr) object["diff"] = *report.diff;
    // An error or a diff holds the file's text or a name; a byte there that is not
    // UTF-8 is shown as U+FFFD.
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::string json_totals(const TreeSummary& summary, CrossFileMode cross_file) {
    // summary.kept counts needed constants in either mode: 3 of them under CROSS_REPORT print as
    // needed 3, kept 0, and under CROSS_KEEP as 3 and 3.
    const nlohmann::ordered_json totals = {
        {"seen", summary.seen},
        {"changed", summary.changed},
        {"unchanged", summary.unchanged},
        {"failed", summary.failed},
        {"inlined", summary.inlined},
        {"needed", summary.kept},
        {"kept", cross_file == CROSS_KEEP ? summary.kept : size_t{0}}};
    return nlohmann::ordered_json{{"totals", totals}}.dump() + "\n";
}

FileReporter::FileReporter(const TreeOptions& options, const std::vector<TreeFile>& files,
                           Progress& progress)
    : options_(options), files_(files), progress_(progress) {}

void FileReporter::report(size_t i, const FileResult& result) {
    const std::string& path = files_[i].path;
    if (options_.json) {
        // The pointers set below borrow from `result`, which outlives the call to json_line.
        FileReport r;
        r.path = path;
        r.status = result.changed ? "changed" : "unchanged";
        r.inlined = result.inlined;
        r.inlined_constants = &result.inlined_constants;
        r.needed = &result.kept;
        if (options_.mode == TREE_DIFF) r.diff = &result.diff;
        print_out(json_line(r, files_, options_.cross_file));
        return;
    }
    // Kept constants are counted by the summary and told one by one only when asked
    // for; report mode's needed constants are what it is run for.
    const bool tells_needed = options_.cross_file == CROSS_REPORT || options_.verbose;
    const bool prints = (tells_needed && !result.kept.empty()) ||
                        (result.changed && options_.mode == TREE_CHECK) || !result.diff.empty();
    // Only a file that will print something erases the progress line; otherwise the line would
    // vanish at each quiet file until its next draw.
    if (prints) progress_.erase();
    if (tells_needed) {
        for (const KeptConstant& kept : result.kept) {
            print(stderr, report_line(path, kept, files_, options_.cross_file == CROSS_KEEP));
        }
    }
    if (options_.mode == TREE_CHECK && result.changed) {
        // The terminator is a char, so '\0' is appended as a byte of the string, not taken as its
        // end.
        print_out(path + (options_.zero_terminated ? '\0' : '\n'));
    }
    if (options_.mode == TREE_DIFF) print_out(result.diff);
}

void FileReporter::fail(const std::string& path, const std::string& reason) {
    if (options_.json) {
        FileReport r;
        r.path = path;
        r.status = "failed";
        r.error = reason;
        print_out(json_line(r, files_, options_.cross_file));
    } else {
        progress_.erase();
        print(stderr, "tovrin-tree: " + path + ": " + reason + "\n");
    }
}

}  // namespace tovrin
