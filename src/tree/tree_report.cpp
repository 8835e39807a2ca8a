#include "tree/tree_report.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string_view>

#include "tree/tree_names.h"

namespace tovrin {

namespace {

// A file's name in JSON, always an object: {"text": NAME}, or where the name is not
// UTF-8 {"bytes": BASE64}, so that no two names print alike.
nlohmann::ordered_json json_name(const std::string& name) {
    if (is_utf8(name)) return nlohmann::ordered_json{{"text", name}};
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

const char* reason_name(NeedReason reason) {
    switch (reason) {
        case NEED_USED_ELSEWHERE: return "used-elsewhere";
        case NEED_QUALIFIED_USE: return "qualified-use";
        case NEED_DIFFERENT_VALUES: return "different-values";
        case NEED_SAME_LINE: return "same-line";
        case NEED_PUBLIC: return "public";
        case NEED_HASH_REFERENCE: return "hash-reference";
        case NEED_DOC_REFERENCE: return "doc-reference";
        case NEED_DANGLING_DOC: return "dangling-doc";
        case NEED_ANNOTATED: return "annotated";
        case NEED_INSTANCE_FIELD: return "instance-field";
        case NEED_IN_LITERAL: return "in-literal";
        case NEED_NAME_DECLARED: return "name-declared";
        case NEED_OTHER_MEANING: return "other-meaning";
        case NEED_SUPERTYPE_MAY_HIDE: return "supertype-may-hide";
        case NEED_INHERITED_NAME: return "inherited-name";
        case NEED_SERIALIZED: return "serialized-form";
        case NEED_UNBALANCED: return "unbalanced";
        case NEED_SPANS_LINES: return "spans-lines";
        case NEED_SHADOWED: return "shadowed";
        case NEED_SPACED_QUALIFIER: return "spaced-qualifier";
        case NEED_SHARED_LINE: return "shares-line";
        case NEED_WHOLE_VALUE: return "whole-value";
        case NEED_UNREAD: return "unread-file";
        case NEED_ESCAPED_NAME: return "escaped-name";
        case NEED_ESCAPE_CHANGES_TOKENS: return "escape-changes-tokens";
    }
    return "";
}

}  // namespace

std::string failure_words(const FileFailure& failure) {
    std::string reason = failure.cause.reason();
    switch (failure.step) {
        case NOT_FAILED:
        case FAILED_READ: break;
        case FAILED_NO_PLACE: return "has no place under the -o folder: " + failure.detail;
        case FAILED_FOLDER: return "cannot make the folder of " + failure.detail + ": " + reason;
        case FAILED_INPUT_THERE:
            return "its result would replace " + failure.detail + ", which is an input";
        case FAILED_READ_ONLY: return "read-only; left as it is";
        case FAILED_WRITE:
            // In place the path is the file's own, told already.
            if (!failure.detail.empty()) return "cannot write " + failure.detail + ": " + reason;
            break;
        case FAILED_WITHHELD:
            return "not written: " + failure.detail + " changed during the run; left as it is";
    }
    return reason;
}

namespace {

// The words of a reason that concerns what other code, the docs or each object need;
// empty for any other. `where` is the place of the reason.
std::string others_words(const KeptConstant& constant, const std::string& where) {
    const std::string& token = constant.place.token;
    switch (constant.reason) {
        case NEED_USED_ELSEWHERE:
        case NEED_QUALIFIED_USE: return "used as " + token + " in " + where;
        case NEED_DIFFERENT_VALUES: return "declared again with value " + token + " in " + where;
        case NEED_SAME_LINE: return "on the line of kept " + token;
        case NEED_PUBLIC:
            return (token == "interface" ? std::string("declared in an interface")
                                         : "declared " + token) +
                   ", code outside the run may use it";
        case NEED_HASH_REFERENCE: return "referred to as #" + token + " in " + where;
        case NEED_DOC_REFERENCE:
            return "its doc comment, which would go with it, refers to #" + token + " in " + where;
        case NEED_DANGLING_DOC:
            return "another doc comment stands before its own, in " + where +
                   ", and would document the next member";
        case NEED_INSTANCE_FIELD:
            return "an instance field, which serialization and reflection see";
        case NEED_SERIALIZED:
            return "declared in " + token + " in " + where +
                   ", which may be serialized and declares no serialVersionUID: its default one "
                   "covers the field";
        case NEED_ANNOTATED: return "annotated with " + token + " in " + where;
        default: return std::string();
    }
}

// Why `constant` is needed, in words.
std::string reason_words(const KeptConstant& constant, const std::string& where,
                         const RunPaths& paths) {
    const std::string& token = constant.place.token;
    switch (constant.reason) {
        case NEED_IN_LITERAL: return "named inside a literal as " + token + " in " + where;
        case NEED_NAME_DECLARED:
            // A declaration written with a unicode escape is told as written.
            if (token != constant.name)
                return "its name is declared again as " + token + " in " + where;
            return "its name is declared again in " + where;
        case NEED_OTHER_MEANING:
            return "its name means something else as " + token + " in " + where;
        case NEED_SUPERTYPE_MAY_HIDE:
            return "used " + token + " in " + where +
                   ", where a member this run does not know may take its name";
        case NEED_INHERITED_NAME:
            return "used " + token + ", whose field may take its name: named in " + where;
        case NEED_UNBALANCED:
            return "its file's braces do not balance as this run reads them, " + token + " in " +
                   where;
        case NEED_SPANS_LINES: return "its declaration spans lines, " + token + " in " + where;
        case NEED_SHADOWED: return "used here and declared with value " + token + " in " + where;
        case NEED_SPACED_QUALIFIER: return "used as " + token + " in " + where;
        case NEED_SHARED_LINE: return "shares its line with other code";
        case NEED_WHOLE_VALUE: return "the whole value of " + token + " in " + where;
        case NEED_UNREAD: return paths.of(constant.place.file) + " could not be read";
        case NEED_ESCAPED_NAME:
            return "its name stands in a word written with a unicode escape, " + token + " in " +
                   where + ", which the rewrite cannot replace";
        case NEED_ESCAPE_CHANGES_TOKENS:
            return "a file that names it holds a unicode escape that changes its tokens, " + token +
                   " in " + where;
        default: return others_words(constant, where);
    }
}

}  // namespace

std::string report_line(const std::string& path, const KeptConstant& constant,
                        const RunPaths& paths, bool kept) {
    const NamePlace& place = constant.place;
    const std::string where = paths.of(place.file) + ":" + std::to_string(place.line);
    return path + ":" + std::to_string(constant.line) + ": " + constant.name +
           (kept ? " kept: " : " needed: ") + reason_words(constant, where, paths) + "\n";
}

namespace {

// An object on one line, with its line end. An error or a diff holds the file's text or
// a name; a byte there that is not UTF-8 is shown as U+FFFD.
std::string json_text(const nlohmann::ordered_json& object) {
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

// The JSON object of a file or folder that failed.
std::string json_failure(const std::string& path, const std::string& words) {
    nlohmann::ordered_json object;
    object["path"] = json_name(path);
    object["status"] = "failed";
    object["error"] = {{"path", json_name(path)}, {"reason", words}};
    object["inlined"] = 0;
    return json_text(object);
}

}  // namespace

// The file's JSON object: its inlined constants and, with the cross-file passes, its
// needed ones, each flagged kept or not.
std::string FileReporter::json_line(const FileRecord& record) const {
    const std::string& path = paths_.of(record.index);
    if (record.failed()) return json_failure(path, failure_words(record.failure));
    nlohmann::ordered_json object;
    object["path"] = json_name(path);
    object["status"] = record.changed ? "changed" : "unchanged";
    object["inlined"] = record.counts.inlined;
    nlohmann::ordered_json inlined = nlohmann::ordered_json::array();
    for (const FileConstant& c : record.inlined_constants) {
        inlined.push_back({{"name", c.name},
                           {"line", c.name_line},
                           {"value", c.value},
                           {"modifiers", words_of(c.modifiers)}});
    }
    object["inlined_constants"] = inlined;
    if (plan_.cross_file) {
        nlohmann::ordered_json constants = nlohmann::ordered_json::array();
        for (const KeptConstant& c : record.kept) {
            constants.push_back({{"name", c.name},
                                 {"line", c.line},
                                 {"reason", reason_name(c.reason)},
                                 {"kept", plan_.needed_kept},
                                 {"token", c.place.token},
                                 {"file", json_name(paths_.of(c.place.file))},
                                 {"token_line", c.place.line}});
        }
        object["needed"] = constants;
    }
    if (plan_.prints_diffs) object["diff"] = record.diff;
    return json_text(object);
}

std::string no_java_words(const std::string& path) {
    return path + ": holds no Java file; nothing to do there";
}

namespace {

// "1 file", "2 files": a count with its noun, singular or plural as the count wants.
std::string counted(size_t count, const char* noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

}  // namespace

std::string summary_line(const TreeSummary& s, const PrintPlan& plan) {
    // A run that writes nothing tells what would be done.
    const bool would = plan.lists_changed || plan.prints_diffs;
    std::string line = counted(s.seen, "file") + " seen, " + std::to_string(s.changed) +
                       (would ? " would change, " : " changed, ") + std::to_string(s.unchanged) +
                       " unchanged, " + std::to_string(s.failed) + " failed; " +
                       counted(s.inlined, "constant") + (would ? " would be inlined" : " inlined");
    if (s.skipped != 0) {
        // After the counts of the files, before the constants.
        const size_t at = line.find(';');
        line.insert(at, ", " + std::to_string(s.skipped) + " skipped (not .java)");
    }
    if (plan.cross_file && plan.needed_kept) line += ", " + std::to_string(s.kept) + " kept";
    if (plan.cross_file && !plan.needed_kept) {
        line += ", " + std::to_string(s.kept) + " of them needed elsewhere";
    }
    if (s.context != 0) {
        line += "; and " + std::to_string(s.context) + (s.context == 1 ? " file" : " files") +
                " of the project read for their uses";
        if (s.set_aside != 0) line += ", " + std::to_string(s.set_aside) + " ignored or excluded";
    }
    return line;
}

std::string project_note_line(const ProjectNote& note) {
    switch (note.kind) {
        case ProjectNote::PROJECT_FOUND: {
            std::string why = note.git ? "git work tree" : "build file, no git work tree";
            if (!note.git && !note.listings.empty()) {
                why = "build root: ";
                for (size_t i = 0; i < note.listings.size(); ++i) {
                    const BuildListing& listing = note.listings[i];
                    if (i != 0) why += ", ";
                    why +=
                        listing.file + (listing.gradle ? " includes " : " lists ") + listing.module;
                }
                why += note.work_tree.empty() ? "; no git work tree"
                                              : "; above the git work tree " + note.work_tree;
            }
            return note.path + ": project root (" + why + ")" +
                   (note.context ? "; its other .java files are read for their uses" : "");
        }
        case ProjectNote::NO_WORK_TREE:
            return note.path + ": not in a git work tree; nothing is set aside as ignored by git";
        case ProjectNote::GIT_FAILED:
            return note.path + ": " + note.reason + "; nothing is set aside as ignored by git";
        case ProjectNote::FOLDER_IGNORED:
            return note.path +
                   ": git ignores this folder; it is taken whole, as outside the "
                   "git work tree";
        case ProjectNote::FOLDER_EXCLUDED: return note.path + ": excluded, but given: taken whole";
    }
    return note.path;
}

std::string skipped_line(const std::string& name) {
    return name + ": skipped, neither a .java file nor a folder";
}

namespace {

// The argument as a POSIX shell takes it back: as it stands when it holds nothing the
// shell reads otherwise, else in single quotes.
std::string shell_word(const std::string& argument) {
    bool plain = !argument.empty();
    for (const char c : argument) {
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') ||
                          std::string_view("-_./=+,:@%").find(c) != std::string_view::npos;
        if (!safe) plain = false;
    }
    if (plain) return argument;
    std::string quoted = "'";
    for (const char c : argument) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

std::string fix_line(const PrintPlan& plan) {
    std::string line = "to make these changes, run: tovrin-tree";
    for (const std::string& argument : plan.fix_arguments) line += " " + shell_word(argument);
    return line;
}

InterruptWords interrupt_words(const PlacePlan& plan) {
    switch (plan.destination) {
        case RESULTS_NOWHERE: return {"tovrin-tree: interrupted; nothing was written", false, ""};
        case RESULTS_IN_PLACE:
            return {"tovrin-tree: interrupted; files rewritten: ", true,
                    "; every other file left as it was"};
        case RESULTS_UNDER_FOLDER: break;
    }
    return {"tovrin-tree: interrupted; files written under " + plan.output_folder + ": ", true,
            "; nothing else written there, the inputs left as they were"};
}

std::string json_totals(const TreeSummary& summary, const PrintPlan& plan) {
    const nlohmann::ordered_json totals = {
        {"seen", summary.seen},
        {"changed", summary.changed},
        {"unchanged", summary.unchanged},
        {"failed", summary.failed},
        {"inlined", summary.inlined},
        {"needed", summary.kept},
        {"kept", plan.cross_file && plan.needed_kept ? summary.kept : size_t{0}}};
    return nlohmann::ordered_json{{"totals", totals}}.dump() + "\n";
}

void FileReporter::report(const FileRecord& record) {
    const std::string& path = paths_.of(record.index);
    if (plan_.json) {
        console_.out(json_line(record));
        return;
    }
    if (record.failed()) {
        fail(path, failure_words(record.failure));
        return;
    }
    if (plan_.tells_needed) {
        for (const KeptConstant& kept : record.kept) {
            console_.err(report_line(path, kept, paths_, plan_.needed_kept));
        }
    }
    if (plan_.lists_changed && record.changed) {
        console_.out(path + (plan_.zero_terminated ? '\0' : '\n'));
    }
    if (plan_.prints_diffs) console_.out(record.diff);
}

void FileReporter::fail(const std::string& path, const std::string& words) {
    if (plan_.json) {
        console_.out(json_failure(path, words));
        return;
    }
    console_.say(path + ": " + words);
}

}  // namespace tovrin
