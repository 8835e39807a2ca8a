// Many outputs replaced together.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "driver/failure.h"
#include "driver/file_identity.h"
#include "driver/folder.h"

namespace tovrin {

// Many outputs replaced together, each as safely as by OutputFile::commit, but made
// durable with fewer waits for the disk: the new files are written first, synced
// together where the system can sync a whole file system at once, then put in place
// one by one, and each folder they went into is synced once. The syncs of one group of
// files run while the next group is written. Until a file is put in place, its output
// path shows nothing new; an interrupt removes every new file.
class OutputBatch {
public:
    OutputBatch();
    OutputBatch(const OutputBatch&) = delete;
    OutputBatch& operator=(const OutputBatch&) = delete;
    ~OutputBatch();

    // Whether a file found at an output path must be left alone: then nothing is
    // written for that output.
    using Refused = std::function<bool(const FileIdentity&)>;

    // What add() came to: the output taken into the batch, left alone because
    // `refused` said so of the file found at its path, or failed.
    struct Added {
        bool refused = false;
        Failure failure;  // why the output could not be opened or written
        bool added() const { return !refused && !failure.failed(); }
    };

    // Opens the entry `name` of `folder`, a folder its holder opened, as OutputFile::open
    // opens a path, and writes the text into the file that is to take its place (an
    // output written in place is done with here). Nothing there is followed if a link (a
    // link is replaced as a missing entry is, or with `only_input` fails as changed), and
    // what is no regular file is never opened to wait on nor written
    // (not_a_regular_output). `refused` is asked of the file found there, judged on that
    // file once opened; when the output is refused or fails, the entry is untouched.
    // With `only_input`, the output replaces its input and nothing else: unless the entry
    // is still the very file `input` was when read, unchanged since (its size and times),
    // both when opened and just before the new file takes its place, nothing is written
    // there and the failure is changed_during_run's; an entry that is gone is not made
    // anew. Such an input with several hard links is written in place, as OutputFile
    // writes a hard-linked output, so that every name shows the result; `old_text` is
    // what it held when read (used only then): when that write fails after it began,
    // the old text is written back, cut to its length and synced before the write's
    // failure is returned, which is made not_restored() where that fails too.
    // `old_text` must outlive the call. `like`, where given, is the file whose
    // attributes a file made anew for the output takes, as
    // OutputStateBase::take_attributes_of tells; with `times`, its times too.
    Added add_in(const FolderHandle& folder, const std::string& name, const FileIdentity& input,
                 const std::vector<std::string_view>& text, std::string_view old_text,
                 const Refused& refused, bool only_input, const FileIdentity* like = nullptr,
                 bool times = false);
    // Whether each output is put in place as soon as it is added (Windows), so that
    // nothing added waits for seal() or commit() to be put in place.
    static bool places_when_added();
    // Whether the files added should be sealed before another is added: the batch
    // holds as many open files as it may.
    bool full() const;

    // `placed(n, outcome)` tells of the n-th file added to the batch (counted from 0),
    // in that order, once it is placed and synced with its folder, or why it could not
    // be.
    using Placed = std::function<void(size_t, const Failure&)>;
    // Starts making the files added so far durable, meanwhile more may be added, and
    // puts in place and tells of the files sealed before whose syncs are done.
    void seal(const Placed& placed);
    // Puts every file added in place and tells of each.
    void commit(const Placed& placed);
    // Puts none of the files not yet in place there: tells of those placed before as
    // their outcome was, and of every other file added as withheld() and lets it go,
    // its new file removed, so its path keeps its old content. An output written in
    // place is done with when added (on Windows, every output is put in place when
    // added): it is told of as written.
    void abandon(const Placed& placed);

    // Each platform's own steps and files.
    struct Pipeline;

private:
    std::unique_ptr<Pipeline> pipeline_;
};

}  // namespace tovrin
