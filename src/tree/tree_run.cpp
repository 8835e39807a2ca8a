#include "tree/tree_run.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <thread>
#include <unordered_set>

#include "driver/run_process.h"
#include "inliner/cross_file.h"
#include "tree/tree_passes.h"
#include "tree/tree_place.h"
#include "tree/tree_progress.h"
#include "tree/tree_read.h"
#include "tree/tree_report.h"
#include "tree/tree_result.h"
#include "tree/tree_workers.h"

namespace tovrin {

namespace {

bool same_text(const std::vector<TextSpan>& spans, const SourceText& source) {
    size_t at = 0;
    for (const TextSpan& span : spans) {
        if (span.size() > source.size() - at ||
            std::memcmp(span.data(), source.data() + at, span.size()) != 0)
            return false;
        at += span.size();
    }
    return at == source.size();
}

size_t distinct_names(const RecordTable<ConstantDef>& defs) {
    std::unordered_set<std::string_view> names;
    for (const ConstantDef& def : defs) names.insert(def.name());
    return names.size();
}

class TreeRun {
public:
    TreeRun(const TreeOptions& options, const std::vector<TreeFile>& files, TreeSummary& summary)
        : options_(options),
          files_(files),
          summary_(summary),
          progress_(stderr_is_terminal() && !options.quiet),
          reporter_(options, files, progress_),
          place_(options, files, [this](FileResult& result) { tell(result); }) {
        workers_ = options.jobs != 0 ? options.jobs : std::thread::hardware_concurrency();
        if (workers_ == 0) workers_ = 1;
    }

    int run(const std::vector<ListingError>& unlisted);

private:
    FileResult rewrite(size_t i) const;
    void rewrite_text(size_t i, FileResult& result) const;
    void tell(FileResult& result);

    const TreeOptions& options_;
    const std::vector<TreeFile>& files_;
    TreeSummary& summary_;
    Progress progress_;
    FileReporter reporter_;
    unsigned workers_ = 1;
    UseIndex uses_;
    // For each file, what the first pass found in it (FoundInFile): a file it read whole
    // without a constant is left as it is.
    std::vector<char> to_rewrite_;
    bool change_found_ = false;
    Placement place_;
};

int TreeRun::run(const std::vector<ListingError>& unlisted) {
    for (const ListingError& error : unlisted) {
        ++summary_.seen;
        ++summary_.failed;
        reporter_.fail(error.path, error.reason);
    }
    if (options_.cross_file != CROSS_IGNORE) {
        gather_cross_file(files_, workers_, progress_, uses_, to_rewrite_);
    }
    run_in_order<FileResult>(
        files_.size(), workers_, handover_window(workers_), [this](size_t i) { return rewrite(i); },
        [this](size_t i, FileResult& result) {
            place_.finish(i, result);
            progress_.show("rewriting", i + 1, files_.size());
        });
    place_.flush();
    progress_.erase();
    if (summary_.failed != 0) return 2;
    return change_found_ ? 1 : 0;
}

FileResult TreeRun::rewrite(size_t i) const {
    FileResult result;
    try {
        if (files_[i].role == FILE_FOR_USES) {
            // Read again only to tell why the passes could not read it.
            const bool unread = !to_rewrite_.empty() && to_rewrite_[i] == FOUND_UNREADABLE;
            if (unread) result.file = read_whole(files_[i]);
            return result;
        }
        // A file read whole without a constant, or copied, has its content for result,
        // which only -o needs to read again, to write it.
        const bool as_it_is =
            !files_[i].is_java() || (!to_rewrite_.empty() && to_rewrite_[i] == FOUND_NOTHING);
        if (as_it_is && options_.mode != TREE_OUTPUT_FOLDER) return result;
        result.file = read_whole(files_[i]);
        const SourceText& source = *result.file.source;
        if (!result.file.error.empty()) return result;
        if (as_it_is) {
            result.spans.push_back({source.data(), source.size()});
        } else {
            rewrite_text(i, result);
        }
    } catch (const std::bad_alloc&) {
        result.spans.clear();
        result.diff.clear();
        result.file.error = "Not enough memory";
    }
    return result;
}

// The file's result: tovrin's, but for the constants kept.
void TreeRun::rewrite_text(size_t i, FileResult& result) const {
    const SourceText& source = *result.file.source;
    ConstantInliner inliner(source.data(), source.size(), TraceSink::discard());
    if (options_.cross_file != CROSS_IGNORE || options_.json) {
        inliner.collect_constants();
        FileFacts facts = examine_file(source.data(), inliner.defs, i);
        std::vector<bool> stays(facts.constants.size(), false);
        if (options_.cross_file != CROSS_IGNORE) {
            result.kept = needed_constants(facts, &uses_, options_.world);
        }
        if (options_.cross_file == CROSS_KEEP) {
            stays = records_kept(facts, result.kept);
            inliner.keep_declarations(stays);
        }
        if (options_.json) {
            for (size_t r = 0; r < stays.size(); ++r) {
                if (!stays[r]) result.inlined_constants.push_back(std::move(facts.constants[r]));
            }
        }
    }
    inliner.run(result.spans);
    result.inlined = distinct_names(inliner.defs);
    result.changed = !same_text(result.spans, source);
    if (options_.mode == TREE_DIFF && result.changed) {
        std::string after;
        for (const TextSpan& span : result.spans) after.append(span.data(), span.size());
        result.diff =
            unified_diff(files_[i].path, std::string_view(source.data(), source.size()), after);
    }
}

// Prints and counts what a file came to.
void TreeRun::tell(FileResult& result) {
    const size_t i = result.index;
    // A file read for uses or copied is told of only when it fails.
    if (files_[i].role != FILE_OF_RUN && result.file.error.empty()) return;
    ++summary_.seen;
    if (!result.file.error.empty()) {
        ++summary_.failed;
        reporter_.fail(files_[i].path, result.file.error);
        return;
    }
    ++(result.changed ? summary_.changed : summary_.unchanged);
    summary_.inlined += result.inlined;
    summary_.kept += result.kept.size();
    if (result.changed && (options_.mode == TREE_CHECK || options_.mode == TREE_DIFF)) {
        change_found_ = true;
    }
    reporter_.report(i, result);
}

}  // namespace

int run_tree(const TreeOptions& options, const TreeListing& listing, TreeSummary& summary) {
    TreeRun run(options, listing.files, summary);
    return run.run(listing.errors);
}

}  // namespace tovrin
