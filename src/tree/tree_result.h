// What tovrin-tree's rewrite of one file hands on, to be written and reported.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "inliner/cross_file.h"
#include "tree/tree_read.h"

namespace tovrin {

// What the rewrite of one file came to.
struct FileResult {
    ReadFile file;
    bool changed = false;
    size_t inlined = 0;
    std::vector<KeptConstant> kept;
    // With --json: the records inlined, in table order.
    std::vector<FileConstant> inlined_constants;
    std::vector<TextSpan> spans;  // points into the source text
    std::string diff;
    size_t index = 0;       // the file's place in path order
    std::string target;     // where the result is written, with -o
    bool in_batch = false;  // written into the batch, not yet placed
};

}  // namespace tovrin
