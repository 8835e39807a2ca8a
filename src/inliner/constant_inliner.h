// The constant inliner: collects integer constant declarations from Java source
// text, then rewrites the text without their lines and with every use of a name
// replaced by its value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "inliner/constant_table.h"
#include "inliner/trace_sink.h"

namespace tovrin {

struct DroppedRange;

class ConstantInliner {
public:
    // The zero-terminated source text; not owned, must outlive the inliner.
    const char* text;
    // The constant table, in the order the declarations end in the text.
    ConstantTable defs;

    // The trace goes to `trace`; the engine itself writes nowhere.
    ConstantInliner(const char* source, TraceSink trace) : text(source), trace_(trace) {}
    // The same, for a caller that knows where the text's terminating zero stands
    // (no zero byte comes before it), which saves looking for it.
    ConstantInliner(const char* source, size_t length, TraceSink trace)
        : text(source), trace_(trace), length_(length) {}
    ConstantInliner(const ConstantInliner&) = delete;
    ConstantInliner& operator=(const ConstantInliner&) = delete;

    // Collects the declarations (unless collect_constants() already has), then
    // replaces `output` with the rewritten text
    // (its terminating zero is the string's own) and returns its length plus one.
    // One trace line goes to the sink for every token the rewrite scans.
    size_t run(std::string& output);

    // The same, with the rewritten text given as the spans that laid end to end make
    // it, so that it can be written without being copied first. The spans point into
    // the text: they are good while it lives.
    size_t run(std::vector<TextSpan>& output);

    // The rewrite as a reviewer would make it: the same declarations dropped, with the
    // comments that are their own and the blank lines a person would take out with
    // them, and names replaced in code alone (see careful_removals()). No trace.
    size_t edit(std::vector<TextSpan>& output);

    // Appends one record to `defs` for every declaration in the text. A caller may
    // call it before run() to see or change the table first; run() then rewrites by
    // the table as it stands.
    void collect_constants();

    // Keeps as written the declarations of the records whose flag in `kept` (one for
    // each record, in table order; missing flags are clear) is set: they leave the
    // table, so run() neither removes them nor inlines their names; the other records
    // keep their order. Called after collect_constants().
    void keep_declarations(const std::vector<bool>& kept);

private:
    size_t length();
    void trace_tokens(const std::vector<DroppedRange>& drops);

    TraceSink trace_;
    size_t length_ = SIZE_MAX;  // unknown until looked for
    bool collected_ = false;
};

}  // namespace tovrin
