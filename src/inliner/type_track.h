// What a file's code tells of its types: its package, its imports, and each type it
// declares with the types that one extends or implements, read token by token beside
// the StructureTrack that follows the file's braces.
#pragma once

#include <string>
#include <vector>

#include "inliner/code_walk.h"
#include "inliner/name_contexts.h"
#include "inliner/use_index.h"
#include "model/type_model.h"

namespace tovrin {

class TypeTrack {
public:
    // `text`: the zero-terminated text whose tokens are taken.
    explicit TypeTrack(const char* text) : text_(text) {}

    // Takes the next code token, which `structure` has taken before (telling whether it
    // names an enum constant in its enum's list), and the token before it (nullptr at
    // the first).
    void step(const CodeToken& token, const CodeToken* before, const StructureTrack& structure,
              bool enum_constant);

    // The file's types once every token was taken, one for each type's body of
    // `structure`, in the order they open; `body_types` gets, for each pair of braces of
    // `structure`, the index of its type among them, or -1 for a block.
    // The track is done with then: what it read is moved out.
    FileTypes finish(const StructureTrack& structure, std::vector<int>& body_types);

private:
    void variable(const CodeToken& token, const CodeToken& before);
    void clause(const CodeToken& token);

    const char* text_;
    enum Clause { NO_CLAUSE, PACKAGE, IMPORT, STATIC_IMPORT };
    // The clause being read at the top of the file and the name it gives so far.
    Clause clause_ = NO_CLAUSE;
    std::string name_;
    FileTypes read_;
    // The bodies that declare a "long serialVersionUID" directly.
    std::vector<int> serial_bodies_;
};

// The types of a zero-terminated text, for a file whose constants are not examined.
// Where a `search` is given, the same walk feeds it every piece of the text, and
// finishes it.
FileTypes read_types(const char* text, UseSearch* search = nullptr);

}  // namespace tovrin
