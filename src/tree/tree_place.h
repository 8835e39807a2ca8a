// Where tovrin-tree puts each file's result: through an output batch, in place or under
// the -o folder. Records go in in path order and come out in path order, each once its
// result stands where it goes, needs no placing, or failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "driver/failure.h"
#include "driver/folder.h"
#include "driver/output_batch.h"
#include "tree/tree_record.h"
#include "tree/tree_run_plan.h"
#include "tree/tree_walk.h"

namespace tovrin {

class Placement {
public:
    Placement(const PlacePlan& plan, const std::vector<TreeFile>& files);

    // Writes the record's result where the plan wants it, into the batch, and queues
    // the record; a result that cannot be written leaves it failed.
    void add(FileRecord record);
    // Whether the batch holds as many files as it may: seal() before the next add().
    bool full() const { return batch_.full(); }
    // Whether results that inline constants other files could name wait to be put in
    // place: what they rest on must be looked at again before seal() or drain().
    bool holds_shared_removals() const { return shared_waiting_ != 0; }
    // Starts making the results added durable, and puts in place those sealed before.
    void seal();
    // Puts every result added in place.
    void drain();
    // Puts none of the results waiting in place: each fails, naming `changed`, the file
    // that changed since they were decided. A result written in place stands.
    void withhold(const std::string& changed);

    // Whether file i's result was handed to the batch: its own path is then looked at
    // again just before it is replaced, and after that it has changed by this run.
    bool handed_over(size_t i) const { return handed_over_[i]; }

    // Takes the next record in path order once it is placed, needs no placing or
    // failed; false while it is still waiting to be placed, or none is left.
    bool next(FileRecord& record);

private:
    void on_placed(size_t n, const Failure& outcome);
    void write(FileRecord& record);
    bool destination_of(FileRecord& record, FolderHandle& folder, std::string& name);
    bool output_target(FileRecord& record, FolderHandle& folder, std::string& name);
    Failure open_output_folder(const std::string& inner, FolderHandle& open);
    OutputBatch::Placed placed();

    const PlacePlan& plan_;
    const std::vector<TreeFile>& files_;
    std::vector<std::pair<uint64_t, uint64_t>> inputs_;  // the inputs' identities, sorted
    // Records not taken yet, in path order from record taken_ on.
    std::deque<FileRecord> waiting_;
    size_t taken_ = 0;
    std::vector<size_t> batched_;  // the index of each record added to the batch
    std::vector<bool> handed_over_;
    size_t shared_waiting_ = 0;  // records in the batch that inline shared constants
    std::string withheld_for_;   // while withholding: the file that changed
    OutputBatch batch_;
    FolderHandle output_root_;  // the -o folder, opened once
    // The folder under it last made, by its place there, which later files share.
    std::string made_folder_;
    FolderHandle made_;
};

}  // namespace tovrin
