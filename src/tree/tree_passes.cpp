#include "tree/tree_passes.h"

#include <new>
#include <optional>

#include "inliner/constant_inliner.h"
#include "tree/tree_read.h"
#include "tree/tree_workers.h"

namespace tovrin {

namespace {

// What `examine(i, text, defs)` learns from file i's text and collected constants, or
// nothing for a file that is no Java file or cannot be read or examined. Without
// `collect` the table is left empty: the first pass found none there.
template <class Found, class Examine>
std::optional<Found> examined(const std::vector<TreeFile>& files, size_t i, const Examine& examine,
                              bool collect) {
    if (!files[i].is_java()) return std::nullopt;
    try {
        const ReadFile file = read_whole(files[i]);
        if (!file.error.empty()) return std::nullopt;
        ConstantInliner inliner(file.source->data(), file.source->size(), TraceSink::discard());
        if (collect) inliner.collect_constants();
        return examine(i, file.source->data(), inliner.defs);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

// One pass over the files: each file is examined on the workers, and `take(i, found)`
// is handed what was found in path order.
template <class Found, class Examine, class Take>
void pass_over(const std::vector<TreeFile>& files, unsigned workers, Progress& progress,
               const char* stage, const Examine& examine, const Take& take) {
    run_in_order<std::optional<Found>>(
        files.size(), workers, handover_window(workers),
        [&files, &examine](size_t i) { return examined<Found>(files, i, examine, true); },
        [&files, &progress, stage, &take](size_t i, std::optional<Found>& found) {
            take(i, found);
            progress.show(stage, i + 1, files.size());
        });
}

// The same for a `take` that gives the same whatever order the files come in: each
// worker hands on what it found itself, one at a time. A file in which the first
// pass found no constant is examined with an empty table, without collecting again.
template <class Found, class Examine, class Take>
void pass_over_unordered(const std::vector<TreeFile>& files, unsigned workers, Progress& progress,
                         const char* stage, const std::vector<char>& found_before,
                         const Examine& examine, const Take& take) {
    size_t taken = 0;
    run_unordered(
        files.size(), workers,
        [&files, &examine, &found_before](size_t i) {
            return examined<Found>(files, i, examine, found_before[i] != FOUND_NOTHING);
        },
        [&files, &progress, stage, &take, &taken](size_t i, std::optional<Found>& found) {
            take(i, found);
            progress.show(stage, ++taken, files.size());
        });
}

}  // namespace

void gather_cross_file(const std::vector<TreeFile>& files, unsigned workers, Progress& progress,
                       UseIndex& uses, std::vector<char>& found) {
    found.assign(files.size(), FOUND_NOTHING);
    pass_over<FileFacts>(
        files, workers, progress, "looking for constants",
        [](size_t i, const char* text, const RecordTable<ConstantDef>& defs) {
            return examine_file(text, defs, i);
        },
        [&files, &uses, &found](size_t i, std::optional<FileFacts>& facts) {
            if (!files[i].is_java()) return;
            if (!facts) {
                found[i] = FOUND_UNREADABLE;
                return;
            }
            if (!facts->constants.empty()) found[i] = FOUND_CONSTANTS;
            uses.add_declared(*facts);
        });
    if (uses.empty()) return;
    // The uses of each name are noted by the order of their files, not of their coming.
    pass_over_unordered<std::vector<FoundUse>>(
        files, workers, progress, "looking for uses", found,
        [&uses](size_t i, const char* text, const RecordTable<ConstantDef>& defs) {
            return uses.find_uses(text, defs, i);
        },
        [&uses](size_t, std::optional<std::vector<FoundUse>>& found) {
            if (found) uses.add_uses(std::move(*found));
        });
}

}  // namespace tovrin
