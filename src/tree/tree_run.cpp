#include "tree/tree_run.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "tree/tree_passes.h"
#include "tree/tree_place.h"
#include "tree/tree_record.h"
#include "tree/tree_rewrite.h"
#include "tree/tree_workers.h"

namespace tovrin {

namespace {

class TreeRun {
public:
    TreeRun(const RunPlan& plan, const TreeListing& listing, Console& console, TreeSummary& summary)
        : plan_(plan),
          files_(listing.files),
          unlisted_(listing.errors),
          console_(console),
          summary_(summary),
          reporter_(plan.print, RunPaths{files_, unlisted_}, console),
          rewriter_{files_, findings_, plan.analysis, plan.place.destination},
          place_(plan.place, files_),
          changed_(files_.size(), false) {}

    int run();

private:
    void take(FileRecord record);
    void before_commit();
    void tell_placed();
    void tell(FileRecord& record);
    void count_failed(bool of_run);

    const RunPlan& plan_;
    const std::vector<TreeFile>& files_;
    const std::vector<ListingError>& unlisted_;
    Console& console_;
    TreeSummary& summary_;
    FileReporter reporter_;
    PassFindings findings_;
    Rewriter rewriter_;
    Placement place_;
    std::vector<bool> changed_;  // files found changed since the passes read them
    bool change_found_ = false;
};

int TreeRun::run() {
    for (size_t k = 0; k < unlisted_.size(); ++k) {
        count_failed(!unlisted_[k].for_uses);
        reporter_.fail(unlisted_[k].path, unlisted_[k].reason);
        // What a folder that could not be listed holds could name any constant.
        findings_.analysis.fail_file(files_.size() + k);
    }
    const unsigned workers = plan_.analysis.workers;
    if (plan_.analysis.cross_file) {
        run_passes(files_, workers, plan_.analysis.memory, console_, findings_);
    }
    if (plan_.analysis.cross_file && plan_.analysis.keeps) {
        // The files to be rewritten whose facts the first pass held: past the memory
        // budget a file's uses stay, which may leave a second run something to do.
        std::vector<const FileFacts*> rewritten;
        for (size_t i = 0; i < files_.size(); ++i) {
            const FileFacts* facts = findings_.held_facts(i);
            if (facts != nullptr && files_[i].role != FILE_FOR_USES && !findings_.failed(i)) {
                rewritten.push_back(facts);
            }
        }
        findings_.analysis.settle(plan_.analysis.world, rewritten);
    }
    run_in_order<FileRecord>(
        files_.size(), workers, handover_window(workers),
        [this](size_t i) { return rewriter_.rewrite(i); },
        [this](size_t i, FileRecord& record) {
            take(std::move(record));
            console_.progress("rewriting", i + 1, files_.size());
        });
    before_commit();
    place_.drain();
    tell_placed();
    console_.erase_progress();
    if (summary_.failed != 0) return 2;
    return change_found_ ? 1 : 0;
}

// Takes the next record in path order to its place.
void TreeRun::take(FileRecord record) {
    // A file's constants decided before another file was known to have failed are
    // decided again, knowing it.
    if (record.removes_shared && record.failures_known != findings_.analysis.failures()) {
        record = rewriter_.rewrite(record.index);
    }
    // A file that could not be read again may since hold anything.
    if (record.failed() && record.failure.step == FAILED_READ && !findings_.failed(record.index)) {
        findings_.analysis.fail_file(record.index);
    }
    place_.add(std::move(record));
    if (place_.full()) {
        before_commit();
        place_.seal();
    }
    tell_placed();
}

// Before results that inline constants other files could name are put in place, looks
// at the files whose texts decided them: each must still be as the passes read it. If
// one changed, none of the results waiting is put in place, and the changed files fail.
void TreeRun::before_commit() {
    if (!place_.holds_shared_removals() || OutputBatch::places_when_added()) return;
    // Under -o the run's own files are read again, each checked as it is; only files
    // read for their uses are not. A file handed to the batch is looked at by it.
    const bool to_folder = plan_.place.destination == RESULTS_UNDER_FOLDER;
    const std::vector<size_t> changed =
        changed_files(files_, findings_, plan_.analysis.workers, [&](size_t i) {
            return !place_.handed_over(i) && !changed_[i] &&
                   (!to_folder || files_[i].role == FILE_FOR_USES);
        });
    if (changed.empty()) return;
    for (const size_t i : changed) {
        changed_[i] = true;
        findings_.analysis.fail_file(i);
    }
    place_.withhold(files_[changed.front()].path);
}

void TreeRun::tell_placed() {
    for (FileRecord record; place_.next(record);) tell(record);
}

// Counts and reports what a file came to.
void TreeRun::tell(FileRecord& record) {
    const size_t i = record.index;
    if (changed_[i] && !record.failed()) record.fail(FAILED_READ, changed_during_run("look"));
    // A file read for uses or copied is told of only when it fails; what the user did
    // not name for its uses is counted apart.
    if (files_[i].role != FILE_OF_RUN && !record.failed()) {
        if (files_[i].role == FILE_FOR_USES && files_[i].origin != USES_ASKED) {
            ++summary_.context;
            if (files_[i].origin == USES_SET_ASIDE) ++summary_.set_aside;
        }
        return;
    }
    if (record.failed()) {
        count_failed(files_[i].role != FILE_FOR_USES);
        reporter_.report(record);
        return;
    }
    ++summary_.seen;
    ++(record.changed ? summary_.changed : summary_.unchanged);
    summary_.inlined += record.counts.inlined;
    summary_.kept += record.counts.kept;
    if (record.changed && plan_.change_fails) change_found_ = true;
    reporter_.report(record);
}

// A failure fails the run; a file read only for its uses is not one of the files seen.
void TreeRun::count_failed(bool of_run) {
    if (of_run) ++summary_.seen;
    ++summary_.failed;
}

}  // namespace

int run_tree(const RunPlan& plan, const TreeListing& listing, Console& console,
             TreeSummary& summary) {
    TreeRun run(plan, listing, console, summary);
    return run.run();
}

}  // namespace tovrin
