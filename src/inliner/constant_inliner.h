// The constant inliner: collects integer constant declarations from Java source
// text, then rewrites the text without their lines and with every use of a name
// replaced by its value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "inliner/trace_sink.h"
#include "scanner/scanner.h"

namespace tovrin {

// One collected constant.
struct ConstantDef {
    char name[TOKEN_TEXT_SIZE];   // the identifier as scanned
    int64_t line;                 // line of the declaration's ";"
    char value[TOKEN_TEXT_SIZE];  // the number token exactly as written
};

class ConstantInliner {
  public:
    // The zero-terminated source text; not owned, must outlive the inliner.
    const char* text;
    // The constant table, in the order the declarations end in the text.
    std::vector<std::unique_ptr<ConstantDef>> defs;

    explicit ConstantInliner(const char* source, TraceSink trace = TraceSink())
        : text(source), trace_(trace) {}
    ConstantInliner(const ConstantInliner&) = delete;
    ConstantInliner& operator=(const ConstantInliner&) = delete;

    // Collects the declarations, then replaces `output` with the rewritten text
    // (its terminating zero is the string's own) and returns its length plus one.
    // One trace line goes to the sink for every token the rewrite scans.
    size_t run(std::string& output);

    // Appends one record to `defs` for every declaration in the text.
    void collect_constants();

  private:
    bool collect_declaration(Scanner& scanner, const char* name_start, size_t name_length);

    TraceSink trace_;
};

}  // namespace tovrin
