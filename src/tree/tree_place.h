// Where tovrin-tree puts each file's result: through an output batch, in place or under
// the -o folder, each file told of once its result stands there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "driver/failure.h"
#include "driver/file_identity.h"
#include "driver/folder.h"
#include "driver/output_batch.h"
#include "tree/tree_options.h"
#include "tree/tree_result.h"
#include "tree/tree_walk.h"

namespace tovrin {

// Takes the results of a run's files in path order, writes each where the mode wants
// it, and hands each to `tell`, in the same order, once it is placed or needs no
// placing; a result that could not be written comes with its error.
class Placement {
public:
    using Tell = std::function<void(FileResult&)>;

    Placement(const TreeOptions& options, const std::vector<TreeFile>& files, Tell tell);

    void finish(size_t i, FileResult& result);
    void flush();

private:
    void on_placed(size_t n, const Failure& outcome);
    void tell_ready();
    std::string write(size_t i, FileResult& result);
    std::string output_target(size_t i, FileResult& result, FolderHandle& folder,
                              std::string& name);
    std::string open_output_folder(const std::string& target, const std::string& folder,
                                   FolderHandle& open);
    std::string write_failure(const FileResult& result, const Failure& failure) const;

    const TreeOptions& options_;
    const std::vector<TreeFile>& files_;
    Tell tell_;
    std::vector<std::pair<uint64_t, uint64_t>> inputs_;  // the inputs' identities, sorted
    // Files not told of yet, in path order from file told_ on: each is told of once it
    // and every file before it are placed, or need no placing.
    std::deque<FileResult> waiting_;
    size_t told_ = 0;
    std::vector<size_t> batched_;  // the index of each file added to the batch
    OutputBatch batch_;
    FolderHandle output_root_;  // the -o folder, opened once
    // The folder under it last made, by its place there, which later files share.
    std::string made_folder_;
    FolderHandle made_;
};

}  // namespace tovrin
