// The rewrite of one file of a tovrin-tree run: its text read again, what the passes
// decided for it applied, and its result made. Works on one record and hands it on.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "inliner/constant_inliner.h"
#include "tree/tree_passes.h"
#include "tree/tree_record.h"
#include "tree/tree_run_plan.h"
#include "tree/tree_walk.h"

namespace tovrin {

// The counts of a file's constants, from its declaration records (`names`, each
// record's name in table order) and what was decided of them (`decision`; empty where
// nothing was, and every record is inlined). A record is inlined unless it stays as
// written, and kept (or reported) when its name is one the decision needs: a name
// declared in two records is counted twice either way. Every count of inlined and kept
// constants a run prints comes from here.
ConstantCounts count_constants(const std::vector<std::string_view>& names,
                               const Decision& decision);

// What the rewrite of every file reads: the run's files, what the passes found, and
// how to analyse and where the results go. Several files may be rewritten at once.
struct Rewriter {
    const std::vector<TreeFile>& files;
    const PassFindings& findings;
    const AnalysisPlan& plan;
    Destination destination;

    // The record of file i: read again and rewritten where it may change (or, under -o,
    // read to be written as it is); a file that failed in the passes, or that is not
    // the file they read, carries its failure. Never throws.
    FileRecord rewrite(size_t i) const;

private:
    FileRecord rewrite_file(size_t i) const;
    std::optional<Decision> decided_early(FileRecord& record) const;
    bool comes_out_as_it_is(FileRecord& record, std::optional<Decision>& decision) const;
    void decide_text(FileRecord& record, ConstantInliner& inliner,
                     std::optional<Decision>& early) const;
    void rewrite_text(FileRecord& record, std::optional<Decision>& early) const;
};

}  // namespace tovrin
