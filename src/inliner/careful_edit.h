// The edit a reviewer accepts of a text whose declarations are dropped: each dropped
// declaration's line goes with the comments that are its own, the blank lines around
// what goes are left as a person would leave them, and names are replaced in code
// alone, never inside a comment or a literal.
#pragma once

#include <cstddef>
#include <vector>

#include "inliner/block_rewrite.h"
#include "inliner/constant_table.h"

namespace tovrin {

// Every comment and literal of the zero-terminated `text`, in order.
std::vector<AsidePiece> find_asides(const char* text);

// What the edit takes out of `text` (`length` bytes before its terminating zero), in
// order and apart from each other, for the ranges the rewrite drops (find_drops()):
//   - every line that a dropped range touches past its blanks, whole, with its line end;
//   - the doc comment of each dropped declaration (the last "/**" comment before it with
//     nothing but blanks and comments between, as javac finds it), and the comments
//     between the two; of a doc comment that shares its first line with code, what
//     stands after that code;
//   - the lines of comments right above a run of dropped lines, when the line after
//     the run is blank, a comment, a block's end or the end of the text: a comment
//     over what is taken out and nothing else;
//   - of the blank lines then left between two lines that stay, those past the most
//     that stood in a row there before, and all of them right after a "{" (or the
//     start of the text) or right before a "}" (or its end) where none stood there;
//   - where the text does not end with a line end and its last line goes, the line end
//     of the last line that stays.
// A comment that shares a line with code is never taken out but with that line.
std::vector<Removal> careful_removals(const char* text, size_t length,
                                      const std::vector<DroppedRange>& drops,
                                      const std::vector<AsidePiece>& asides);

}  // namespace tovrin
