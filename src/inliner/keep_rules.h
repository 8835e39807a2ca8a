// The keep rules of the cross-file analysis: which constants of a file stay as they
// stand, and why, from the file's facts and the run's index.
#pragma once

#include <vector>

#include "inliner/cross_file_types.h"
#include "inliner/use_index.h"
#include "model/type_model.h"

namespace tovrin {

// The constants of a file that other code needs, or that the rewrite would break, one
// for each name, in the order of their first records, each with its first reason.
// `uses` is null when only the file itself is looked at; `types` is the model of the
// run's types, which where it does not hold the file (or is null) is the file's alone.
std::vector<KeptConstant> needed_constants(const FileFacts& facts, const UseIndex* uses,
                                           const TypeModel* types, World world);

// The records a file keeps when the `needed` names stay: every record of a needed
// name, every record that ends on the line of a kept record, and every record of a
// name so kept, until nothing more is added. One flag for each record; the names kept
// only for sharing a line are appended to `needed` as NEED_SAME_LINE.
std::vector<bool> records_kept(const FileFacts& facts, std::vector<KeptConstant>& needed);

}  // namespace tovrin
