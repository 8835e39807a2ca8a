#include "tree/tree_passes.h"

#include <memory>
#include <new>
#include <utility>

#include "inliner/constant_inliner.h"

namespace tovrin {

void PassFindings::fail(size_t i, const Failure& why) {
    if (found[i] == FOUND_FAILED) return;
    found[i] = FOUND_FAILED;
    failure[i] = why;
    analysis.fail_file(i);
}

namespace {

// What one pass learnt of one file: its findings, or why it failed.
template <class Found>
struct Examined {
    Found found{};
    FileIdentity identity;
    Failure failure;
};

// What the first pass learns of a file: its facts, and whether its words are held.
struct Facts {
    FileFacts facts;
    bool held = false;
};

// Reads file i whole and hands its text and collected constants to `examine`. Without
// `collect` the table is left empty: the first pass found none there. A file that is
// not as `before` (where given) was fails as changed during the run.
template <class Found, class Examine>
Examined<Found> examined(const TreeFile& file, size_t i, FileReader read, const Examine& examine,
                         bool collect, const FileIdentity* before) {
    Examined<Found> out;
    try {
        const ReadFile text = read(file);
        out.identity = text.identity;
        if (text.failed()) {
            out.failure = text.failure;
            return out;
        }
        if (before != nullptr && !same_unchanged(*before, text.identity)) {
            out.failure = changed_during_run("read");
            return out;
        }
        ConstantInliner inliner(text.source->data(), text.source->size(), TraceSink::discard());
        if (collect) inliner.collect_constants();
        out.found = examine(i, text.source->data(), inliner.defs);
    } catch (const std::bad_alloc&) {
        out.failure = out_of_memory();
    }
    return out;
}

}  // namespace

void run_passes(const std::vector<TreeFile>& files, unsigned workers, size_t memory,
                Console& console, PassFindings& findings, FileReader read) {
    findings.found.assign(files.size(), FOUND_NOTHING);
    findings.identity.assign(files.size(), FileIdentity{});
    findings.failure.assign(files.size(), Failure{});
    // The words of each file, from its one read, while they fit in `memory`; a file
    // whose words do not is searched again once every constant is known.
    auto words = std::make_unique<WordUses>(memory);
    std::vector<bool> held(files.size(), false);
    // Declarations are noted in path order, which the reasons given follow.
    run_in_order<Examined<Facts>>(
        files.size(), workers, handover_window(workers),
        [&](size_t i) {
            if (!files[i].is_java()) return Examined<Facts>{};
            return examined<Facts>(
                files[i], i, read,
                [&words](size_t n, const char* text, const RecordTable<ConstantDef>& defs) {
                    Facts found{CrossFileAnalysis::examine(text, defs, n)};
                    if (!words->full()) {
                        // The search for uses passes a file's own declarations only
                        // where it found constants.
                        const RecordTable<ConstantDef> none;
                        found.held = words->add(
                            n, CrossFileAnalysis::first_words(
                                   text, found.facts.constants.empty() ? none : defs, n, *words));
                    }
                    return found;
                },
                true, nullptr);
        },
        [&](size_t i, Examined<Facts>& file) {
            console.progress("looking for constants", i + 1, files.size());
            if (!files[i].is_java()) return;
            findings.identity[i] = file.identity;
            if (file.failure.failed()) return findings.fail(i, file.failure);
            if (!file.found.facts.constants.empty()) findings.found[i] = FOUND_CONSTANTS;
            held[i] = file.found.held;
            findings.analysis.declare(file.found.facts);
        });
    if (!findings.analysis.needs_uses()) return;
    findings.analysis.add_held(*words);
    words.reset();
    // Each other file's uses are noted whatever order the files come in.
    size_t taken = 0;
    run_unordered(
        files.size(), workers,
        [&](size_t i) {
            if (!files[i].is_java() || findings.found[i] == FOUND_FAILED || held[i]) {
                return Examined<std::vector<FoundUse>>{};
            }
            return examined<std::vector<FoundUse>>(
                files[i], i, read,
                [&findings](size_t n, const char* text, const RecordTable<ConstantDef>& defs) {
                    return findings.analysis.find_uses(text, defs, n);
                },
                findings.found[i] != FOUND_NOTHING, &findings.identity[i]);
        },
        [&](size_t i, Examined<std::vector<FoundUse>>& file) {
            console.progress("looking for uses", ++taken, files.size());
            if (file.failure.failed()) return findings.fail(i, file.failure);
            findings.analysis.add_uses(std::move(file.found));
        });
}

}  // namespace tovrin
