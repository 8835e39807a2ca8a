// Which constants of a file other code still needs, seen across all the files of one
// run, and which the rewrite of their own file would break. Memory only: texts and
// tables come in, decisions go out. Across the run only the constants' names, values
// and the places where they are declared and used are held, never the texts.
//
// The analysis is token-level, like the rewrite: it keeps too much rather than too
// little. A name is one token, or the last dot-separated part of one; the types of the
// run, their supertypes and the imports that name them are followed by a model of their
// own (model/type_model.h), which tells what a class inherits.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "inliner/constant_inliner.h"
#include "inliner/cross_file_types.h"
#include "inliner/file_examination.h"
#include "inliner/keep_rules.h"
#include "inliner/use_index.h"

namespace tovrin {

// What the analysis decides for one file.
struct Decision {
    // The constants that stay: those needed, one for each name, in the order of their
    // first records, each with its first reason; then, when decided to keep, those
    // that stay only for sharing a line with a kept record (NEED_SAME_LINE).
    std::vector<KeptConstant> kept;
    // One flag for each record of the file's table, in table order: the record stays
    // as it is written, neither removed nor inlined.
    std::vector<bool> records;

    bool keeps(size_t record) const { return record < records.size() && records[record]; }
};

// What a decision is for: a rewrite that keeps the needed constants, and every record
// on their lines; or a report of the needed constants while every record is inlined.
enum DecisionUse { DECIDE_TO_KEEP, DECIDE_TO_REPORT };

// A file's facts and the uses its text makes of the run's names, found in one walk.
struct SearchedFile {
    FileFacts facts;
    std::vector<FoundUse> uses;
};

// The cross-file analysis of one run. Its calls come in this order:
//   1. note_names() of every file's collected table;
//   2. when needs_uses(), examine_and_search() every file, on any threads, and of each
//      declare_types(), declare() (where it has constants, in path order) and
//      add_uses(); then seal() once;
//   3. for a rewrite that keeps what is needed, settle() once;
//   4. decide() each file to rewrite, from its facts examined again; decide() only
//      reads, so several files may be decided at once.
// fail_file() may come at any point; a decision made before it is told by failures().
// An analysis to which no file was declared decides a file by its own text alone.
class CrossFileAnalysis {
public:
    // What the zero-terminated text whose collected table is `defs` tells of its
    // constants; `file` is the text's index in path order. Reads the text alone, so
    // several texts may be examined at once.
    static FileFacts examine(const char* text, const RecordTable<ConstantDef>& defs, size_t file);

    // Notes the names of a file's collected table (names_of()), whose uses the files'
    // searches find.
    void note_names(const std::vector<std::string>& names) { uses_.note_names(names); }
    static std::vector<std::string> names_of(const RecordTable<ConstantDef>& defs);
    // Whether a file noted a name, so that the files' uses matter.
    bool needs_uses() const { return uses_.searches(); }
    // What examine() tells of the text, and the uses it makes of the noted names, in
    // one walk. Reads only what note_names() noted, so several texts may be searched at
    // once.
    SearchedFile examine_and_search(const char* text, const RecordTable<ConstantDef>& defs,
                                    size_t file) const;

    // Notes a file's constants: their names, and the declarations other files may use.
    void declare(const FileFacts& facts);
    // Takes the types of a file of the run, or read for its uses (`facts.types`, which
    // examine() gives for every file, with constants or not, and which are moved out),
    // into the model of the run's types: what each inherits. Files may come in any
    // order, each once.
    void declare_types(FileFacts& facts);
    // Takes a file's uses, as examine_and_search() found them, in any order.
    void add_uses(std::vector<FoundUse> uses);
    // Resolves, once the last file's types, declarations and uses are in, what each
    // type extends and inherits, and which of the uses found may matter, which the
    // decisions then read.
    void seal();

    // Notes that file `file`, of the run or read only for its uses, could not be read
    // whole, or changed between its reads. While any file has failed, every constant
    // that is not private stays (NEED_UNREAD), as that file may use it.
    void fail_file(size_t file);
    // How many times fail_file() was called: a decision made when it was lower may
    // have kept too little. fail_file() may come from another thread while files are
    // decided; each decision reads the failures once, before this count moved on.
    size_t failures() const;

    // Makes the decisions of a rewrite that keeps what is needed (DECIDE_TO_KEEP in
    // `world`) those a second run over its results would make. A bare use of a name in
    // a file that declares that name itself is replaced there when the file inlines
    // its constant, and then keeps no other file's constant of the name: such uses
    // are first taken to go, and each file's constants decided; the uses in a file
    // that keeps its constant then stay, and the files are decided again, until no
    // use comes back. A use comes back only when more is kept, so the decisions end
    // where every use that is taken to go does go. Only the files whose facts are in
    // `rewritten` have their uses replaced: those of any other file (read for its uses
    // only, failed, or whose facts were not held) always stay, which keeps more.
    void settle(World world, const std::vector<const FileFacts*>& rewritten);

    // Which constants of the file of `facts` stay, and why.
    Decision decide(const FileFacts& facts, World world, DecisionUse use = DECIDE_TO_KEEP) const;

private:
    UseIndex uses_;
    TypeModel types_;
};

}  // namespace tovrin
