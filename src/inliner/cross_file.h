// Which constants of a file other code still needs, seen across all the files of one
// run, and which the rewrite of their own file would break. Memory only: texts and
// tables come in, decisions go out. Across the run only the constants' names, values
// and the places where they are declared and used are held, never the texts.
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
    NEED_PUBLIC,            // public, protected or an interface's: code outside the run may use it
    NEED_HASH_REFERENCE,    // "#NAME" stands in a file of the run (javadoc's {@value #NAME})
    NEED_ANNOTATED,         // an annotation stands right before its declaration
    NEED_IN_LITERAL,        // its name stands inside a literal in a file of the run
    NEED_NAME_DECLARED,     // its own file declares something else by its name
    NEED_SPANS_LINES,       // its declaration does not stand on one line
    NEED_SHADOWED,          // its file uses the name, which another file declares otherwise
    NEED_SPACED_QUALIFIER,  // its own file qualifies it across blanks ("Limits. MIN")
    NEED_UNREAD,            // a file of the run could not be read whole: it may name it
};

// Whether the run is all the code there is. In an open world a public or protected
// constant may be used by code outside the run, so it stays.
enum World { OPEN_WORLD, CLOSED_WORLD };

// How a file names a constant: in code, as "#NAME" (in code or a comment), or inside
// a string, character or text-block literal.
enum UseKind { USE_CODE, USE_HASH, USE_LITERAL };

// A token that names a constant: the token as it stands, the file it is in (its index
// in the run's path order) and its line.
struct NamePlace {
    std::string token;
    size_t file = 0;
    int64_t line = 0;
    UseKind kind = USE_CODE;
};

// A use find_uses() found: its place, and where in its token the name it uses begins
// (after the token's last ".").
struct FoundUse {
    NamePlace place;
    size_t name_at = 0;

    std::string_view name() const { return std::string_view(place.token).substr(name_at); }
};

// A record of a file's constant table, as the analysis needs it.
struct FileConstant {
    std::string name;
    std::string value;
    int64_t line = 0;         // the line of the declaration's ";"
    int64_t name_line = 0;    // the line of its name
    bool is_private = false;  // "private" stands in the modifiers before the name
    // "public" or "protected" there, or "interface" for a member of an interface's
    // body, public without the word; the token is empty for none of these.
    NamePlace visibility;
    NamePlace annotation;  // "@Name" right before the declaration (token empty if none)
    NamePlace first_word;  // the declaration's first word, where it begins
    // The modifier words before the name, in the order written, one space between
    // (the type word not among them).
    std::string modifiers;
};

// What one file's own text tells about its constants.
struct FileFacts {
    size_t file = 0;                      // the file's index in the run's path order
    std::vector<FileConstant> constants;  // in table order
    // For each name of the table, the first token of the file's code with two or more
    // parts whose last part is that name.
    std::unordered_map<std::string, NamePlace> qualified;
    // For each name of the table, its first place in the file's code, other than its
    // collected declarations: where it stands alone (`used`), where it stands as the
    // name of another declaration (`declared`: after a type, before "=", ";", ",",
    // ")", "(" or ":"), and where it stands after a word that ends in a dot
    // (`spaced`: "Limits. MIN", which the rewrite would change).
    std::unordered_map<std::string, NamePlace> used;
    std::unordered_map<std::string, NamePlace> declared;
    std::unordered_map<std::string, NamePlace> spaced;
};

// Reads the facts of the zero-terminated text whose collected table is `defs` (its
// names are views into the text); `file` is the text's index in the run.
FileFacts examine_file(const char* text, const RecordTable<ConstantDef>& defs, size_t file);

// One constant a file keeps: the line of the name of its first record concerned, why,
// and the place that makes it so (for NEED_DIFFERENT_VALUES and NEED_SHADOWED the other
// declaration, its value as token; for NEED_SAME_LINE the kept declaration on the
// line, its name as token; for NEED_PUBLIC the modifier; for NEED_SPANS_LINES the
// declaration's first word or its ";", on a line other than the name's).
struct KeptConstant {
    std::string name;
    int64_t line = 0;
    NeedReason reason = NEED_USED_ELSEWHERE;
    NamePlace place;
};

// The names of the run's constants, the non-private declarations of each, and the
// first places where files use them.
class UseIndex {
public:
    // Notes the names of a file's constants, and its declarations that are not private.
    // Files come in path order.
    void add_declared(const FileFacts& facts);
    bool empty() const { return declared_.empty(); }

    // The first use of each noted name in the text, for each kind of use, in the order
    // they are met: every identifier token in code that is the name of a non-private
    // constant or ends in "." and that name, except the names of the text's own
    // declarations (`defs`, collected from it), which declare a constant and use none;
    // every "#NAME" in code or comments; every identifier token inside a literal whose
    // last part is the name. Reads only the index, so several texts may be searched at
    // once.
    std::vector<FoundUse> find_uses(const char* text, const RecordTable<ConstantDef>& defs,
                                    size_t file) const;
    // Takes a file's uses, as find_uses() gives them; files may come in any order. It
    // changes nothing find_uses() reads, so it may run while texts are searched.
    void add_uses(std::vector<FoundUse> uses);

    // The first use in code of `name` in path order in a file other than `file`, or
    // nullptr.
    const NamePlace* use_outside(const std::string& name, size_t file) const;
    // The first "#NAME" (USE_HASH) or use inside a literal (USE_LITERAL) of `name` in
    // path order, in any file; nullptr when there is none.
    const NamePlace* first_mention(UseKind kind, const std::string& name) const;
    // The first non-private declaration of `name` in path order in a file other than
    // `file` whose value is not `value` (its value as token), or nullptr.
    const NamePlace* other_value(const std::string& name, size_t file,
                                 const std::string& value) const;

private:
    bool may_be_declared(std::string_view name) const;

    // Each name, and whether a declaration of it is not private.
    std::unordered_map<std::string, bool> declared_;
    std::unordered_map<std::string_view, bool> lookup_;  // views of declared_'s keys
    // Two bits for each declared name, at places its hash gives: most identifiers
    // find one of their two clear and need no lookup.
    std::vector<uint64_t> sieve_ = std::vector<uint64_t>(size_t{1} << 14);
    // A bit for the first two bytes of each declared name of two or more, looked at
    // before the sieve, which must hash the whole name.
    std::vector<uint64_t> pairs_ = std::vector<uint64_t>(65536 / 64);
    // For each name, its first uses in code in the two first files that use it: enough
    // to find the first in a file other than any one file.
    std::unordered_map<std::string, std::vector<NamePlace>> uses_;
    // For each name, its first "#NAME" and its first use inside a literal.
    std::unordered_map<std::string, NamePlace> hashes_;
    std::unordered_map<std::string, NamePlace> literals_;
    // For each name, its non-private declarations with a value not met before for the
    // name in their file, in path order: the value as token.
    std::unordered_map<std::string, std::vector<NamePlace>> values_;
};

// The constants of a file that other code needs, or that the rewrite would break, one
// for each name, in the order of their first records, each with its first reason.
// `uses` is null when only the file itself is looked at.
std::vector<KeptConstant> needed_constants(const FileFacts& facts, const UseIndex* uses,
                                           World world);

// The records a file keeps when the `needed` names stay: every record of a needed
// name, every record that ends on the line of a kept record, and every record of a
// name so kept, until nothing more is added. One flag for each record; the names kept
// only for sharing a line are appended to `needed` as NEED_SAME_LINE.
std::vector<bool> records_kept(const FileFacts& facts, std::vector<KeptConstant>& needed);

}  // namespace tovrin
