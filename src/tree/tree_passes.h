// The cross-file passes of a tovrin-tree run, which learn what other files need before
// any file is rewritten, and what became of each file on the way.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "driver/failure.h"
#include "driver/file_identity.h"
#include "inliner/cross_file.h"
#include "tree/tree_console.h"
#include "tree/tree_read.h"
#include "tree/tree_walk.h"
#include "tree/tree_workers.h"

namespace tovrin {

// What the passes found in a file.
enum FoundInFile : char {
    FOUND_NOTHING,    // read whole with no constant, or no Java file
    FOUND_CONSTANTS,  // read whole, with constants: to be rewritten
    FOUND_FAILED,     // not read whole, or changed between two reads
};

// What the passes learnt of one file, in one record: what was found in it, the
// identity it was first read with, why it failed, and the facts the analysis holds of
// it (in path order up to the first file with constants that does not fit in the run's
// memory budget; none for the others, which the rewrite examines again).
struct FileState {
    char found = FOUND_NOTHING;  // FoundInFile
    FileIdentity identity;       // as first read, for a Java file
    Failure failure;             // the first failure, for a failed file
    std::unique_ptr<const FileFacts> facts;
};

// What the passes learnt: the analysis of the whole run, and the state of each file,
// through which alone the analysis learns that a file failed.
struct PassFindings {
    CrossFileAnalysis analysis;
    std::vector<FileState> files;  // for each file; empty: no passes ran
    size_t held_bytes = 0;         // about what the files' facts hold
    bool holding = true;           // no file has yet been found not to fit

    const FileState& state(size_t i) const { return files[i]; }
    // The facts of file i as the analysis found them, or nullptr.
    const FileFacts* held_facts(size_t i) const {
        return i < files.size() ? files[i].facts.get() : nullptr;
    }

    bool ran() const { return !files.empty(); }
    bool failed(size_t i) const { return ran() && files[i].found == FOUND_FAILED; }
    // Notes that file i failed for `why`, unless it failed before; every constant it
    // could name is then kept.
    void fail(size_t i, const Failure& why);
    // Holds what the analysis found of file i, if it fits in `memory` bytes with what
    // is held already and every file before it that has constants was held.
    void hold(size_t i, FileFacts&& found, size_t memory);
};

// How a pass reads a file: read_whole, or in tests a reader that fails on purpose.
using FileReader = ReadFile (*)(const TreeFile& file);

// Reads the Java files on `workers` threads, first for the names of their constants,
// then, when there are any, for each file's facts, types and uses of those names in one
// walk, and notes them in `findings`, with what the analysis found of each file's
// constants in path order up to the first that does not fit in `memory` bytes. A file
// that cannot be read or examined whole, or that is not the file it was in the first
// pass, fails there with its reason.
void run_passes(const std::vector<TreeFile>& files, unsigned workers, size_t memory,
                Console& console, PassFindings& findings, FileReader read = read_whole);

// The files read whole in the passes that are no longer as they were read, in path
// order (`which(i)` picks the files to look at), looked at on `workers` threads.
template <class Which>
std::vector<size_t> changed_files(const std::vector<TreeFile>& files, const PassFindings& findings,
                                  unsigned workers, const Which& which) {
    std::vector<size_t> changed;
    run_unordered(
        files.size(), workers,
        [&](size_t i) {
            return files[i].is_java() && !findings.failed(i) && which(i) &&
                   !still_as_read(files[i], findings.state(i).identity);
        },
        [&changed](size_t i, bool found) {
            if (found) changed.push_back(i);
        });
    std::sort(changed.begin(), changed.end());
    return changed;
}

}  // namespace tovrin
