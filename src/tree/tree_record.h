// One file's trip through a tovrin-tree run: found, read, analysed, rewritten, placed,
// reported. Each step fills in its part of the record, or its failure, which travels
// with the record to the one place that reports it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "driver/failure.h"
#include "inliner/cross_file.h"
#include "tree/tree_read.h"

namespace tovrin {

// The step at which a file failed, which with its cause tells what is said of it.
enum FailedStep {
    NOT_FAILED,
    FAILED_READ,         // it could not be read whole, or changed between two reads
    FAILED_NO_PLACE,     // -o: it has no place under the folder (`detail`: why)
    FAILED_FOLDER,       // -o: the folder of its result could not be made (`detail`: the result)
    FAILED_INPUT_THERE,  // -o: its result would replace an input (`detail`: the result)
    FAILED_READ_ONLY,    // -i: nobody may write it, so it is not rewritten
    FAILED_WRITE,        // its result could not be written (`detail`: where, with -o)
    FAILED_WITHHELD,     // its result was not put in place: `detail` changed meanwhile
};

struct FileFailure {
    FailedStep step = NOT_FAILED;
    Failure cause;
    std::string detail;

    bool failed() const { return step != NOT_FAILED; }
};

// How many of a file's constants its result inlines and how many stay, as the summary
// line and --json both count them: one for each declaration record, so that a name
// declared twice in a file counts twice.
struct ConstantCounts {
    size_t inlined = 0;
    size_t kept = 0;  // kept as written, or with --cross-file=report, reported as needed
};

struct FileRecord {
    size_t index = 0;  // the file's place in path order
    // Read: its text, identity and folder (none for a file the run need not read).
    ReadFile file;
    // Analysed: the constants kept or reported, and with --json those inlined.
    std::vector<KeptConstant> kept;
    std::vector<FileConstant> inlined_constants;
    // Whether a constant that other files could name is inlined: that decision rests on
    // every other file's text, which must still be as read when the result is placed.
    bool removes_shared = false;
    size_t failures_known = 0;  // how many files had failed when it was decided
    // Rewritten: the result, as pieces of the text read and of the literals.
    std::vector<TextSpan> spans;
    bool changed = false;
    ConstantCounts counts;  // of the records decided (count_constants)
    std::string diff;
    // Placed.
    std::string target;     // where the result is written, with -o
    bool in_batch = false;  // written into the output batch, not yet placed
    FileFailure failure;

    bool failed() const { return failure.failed(); }
    // Lets go of the text read and the result made of it, once nothing is to be
    // written of them.
    void let_go_of_text() {
        spans.clear();
        file.source.reset();
        file.folder.reset();
    }
    void fail(FailedStep step, const Failure& cause, std::string detail = std::string()) {
        failure = FileFailure{step, cause, std::move(detail)};
    }
};

}  // namespace tovrin
