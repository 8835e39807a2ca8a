// Which constants of a file other code still needs, seen across all the files of one
// run. Memory only: texts and tables come in, decisions go out. Across the run only
// the constants' names and the places where they are used are held, never the texts.
//
// The analysis is token-level, like the rewrite: it keeps too much rather than too
// little. A name is one token, or the last dot-separated part of one; nothing knows
// classes, scopes or imports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "inliner/constant_inliner.h"

namespace tovrin {

// Why a constant stays as it stands in its own file.
enum NeedReason {
    NEED_USED_ELSEWHERE,    // not private, and another file names it
    NEED_QUALIFIED_USE,     // its own file names it qualified, which the rewrite leaves alone
    NEED_DIFFERENT_VALUES,  // its own file declares it again with another value
    NEED_SAME_LINE,         // not needed itself: it shares a line with a kept declaration
};

// A token that names a constant: the token as it stands, the file it is in (its index
// in the run's path order) and its line.
struct NamePlace {
    std::string token;
    size_t file = 0;
    int64_t line = 0;
};

// A record of a file's constant table, as the analysis needs it.
struct FileConstant {
    std::string name;
    std::string value;
    int64_t line = 0;         // the line of the declaration's ";"
    bool is_private = false;  // "private" stands in the modifiers before the name
};

// What one file's own text tells about its constants.
struct FileFacts {
    size_t file = 0;                      // the file's index in the run's path order
    std::vector<FileConstant> constants;  // in table order
    // For each name of the table, the first token of the file with two or more parts
    // whose last part is that name (outside comments).
    std::unordered_map<std::string, NamePlace> qualified;
};

// Reads the facts of the zero-terminated text whose collected table is `defs` (its
// names are views into the text); `file` is the text's index in the run.
FileFacts examine_file(const char* text, const RecordTable<ConstantDef>& defs, size_t file);

// One constant a file keeps: the line of its first record concerned, why, and the
// place that makes it so (for NEED_DIFFERENT_VALUES the other declaration, its value as
// token; for NEED_SAME_LINE the kept declaration on the line, its name as token).
struct KeptConstant {
    std::string name;
    int64_t line = 0;
    NeedReason reason = NEED_USED_ELSEWHERE;
    NamePlace place;
};

// The names of the run's constants that other files may use, and the first places
// where files use them.
class UseIndex {
public:
    // Notes the names of a file's constants that are not private.
    void add_declared(const FileFacts& facts);
    bool empty() const { return declared_.empty(); }

    // The first use in the text of each noted name, in the order the names are first
    // met: every identifier token outside comments that is the name or ends in "." and
    // the name, except the names of the text's own declarations (`defs`, collected from
    // it), which declare a constant and use none. Reads only the index, so several
    // texts may be searched at once.
    std::vector<NamePlace> find_uses(const char* text, const RecordTable<ConstantDef>& defs,
                                     size_t file) const;
    // Takes a file's uses, as find_uses() gives them; files may come in any order.
    void add_uses(std::vector<NamePlace> uses);

    // The first use of `name` in path order in a file other than `file`, or nullptr.
    const NamePlace* use_outside(const std::string& name, size_t file) const;

private:
    bool may_be_declared(std::string_view name) const;

    std::unordered_set<std::string> declared_;
    std::unordered_set<std::string_view> lookup_;  // views of declared_'s strings
    // Two bits for each declared name, at places its hash gives: most identifiers
    // find one of their two clear and need no lookup.
    std::vector<uint64_t> sieve_ = std::vector<uint64_t>(size_t{1} << 14);
    // For each name, its first uses in the two first files that use it: enough to
    // find the first in a file other than any one file.
    std::unordered_map<std::string, std::vector<NamePlace>> uses_;
};

// The constants of a file that other code needs, one for each name, in the order of
// their first records. `uses` is null when only the file itself is looked at.
std::vector<KeptConstant> needed_constants(const FileFacts& facts, const UseIndex* uses);

// The records a file keeps when the `needed` names stay: every record of a needed
// name, every record that ends on the line of a kept record, and every record of a
// name so kept, until nothing more is added. One flag for each record; the names kept
// only for sharing a line are appended to `needed` as NEED_SAME_LINE.
std::vector<bool> records_kept(const FileFacts& facts, std::vector<KeptConstant>& needed);

}  // namespace tovrin
