// The constant inliner: collects integer constant declarations from Java source
// text, then rewrites the text without their lines and with every use of a name
// replaced by its value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "inliner/record_table.h"
#include "inliner/trace_sink.h"
#include "scanner/scanner.h"

namespace tovrin {

// One collected constant. Name and value are views into the source text, each a whole
// token of at most MAX_TOKEN_LENGTH characters.
struct ConstantDef {
    std::string_view name;   // the identifier as scanned
    int64_t line;            // line of the declaration's ";"
    std::string_view value;  // the number token exactly as written
};

// A piece of the rewritten text: a stretch of the source text or a constant's value.
struct TextSpan {
    const char* data;
    size_t size;
};

class ConstantInliner {
public:
    // The zero-terminated source text; not owned, must outlive the inliner.
    const char* text;
    // The constant table, in the order the declarations end in the text.
    RecordTable<ConstantDef> defs;

    explicit ConstantInliner(const char* source, TraceSink trace = TraceSink())
        : text(source), trace_(trace) {}
    // The same, for a caller that knows where the text's terminating zero stands
    // (no zero byte comes before it), which saves looking for it.
    ConstantInliner(const char* source, size_t length, TraceSink trace)
        : text(source), trace_(trace), length_(length) {}
    ConstantInliner(const ConstantInliner&) = delete;
    ConstantInliner& operator=(const ConstantInliner&) = delete;

    // Collects the declarations, then replaces `output` with the rewritten text
    // (its terminating zero is the string's own) and returns its length plus one.
    // One trace line goes to the sink for every token the rewrite scans.
    size_t run(std::string& output);

    // The same, with the rewritten text given as the spans that laid end to end make
    // it, so that it can be written without being copied first. The spans point into
    // the text: they are good while it lives.
    size_t run(std::vector<TextSpan>& output);

    // Appends one record to `defs` for every declaration in the text.
    void collect_constants();

    // For a caller that edits the table before the rewrite: collects the declarations
    // now, and run() then rewrites by the table as it stands instead of collecting.
    void collect_first();
    // Takes out of the table every record whose flag in `removed` (one for each
    // record, in table order) is set; the others keep their order. After
    // collect_first(), run() then gives the result of a text whose table lacks them.
    void remove_records(const std::vector<bool>& removed);

    // Reference versions, for tests: the same records, found by reading every token
    // of the text one by one; and the rewrite of the text by the table as it stands,
    // token by token with a trace line each, every token looked up in list order.
    void collect_constants_stepwise();
    size_t rewrite_stepwise(std::string& output);

private:
    template <class Kept>
    void walk_tokens(Kept&& kept);
    void trace_tokens();
    bool drop_here(Scanner& scanner, size_t& next_drop) const;
    void collect_in(const char* end);
    void collect_tokens(Scanner& scanner, bool until_clear);
    void collect_declaration(Scanner& scanner, std::string_view name);
    void number_lines(size_t first_def);

    TraceSink trace_;
    // Where the ";" of each record in `defs` stands, while the two are filled
    // together: the rewrite then finds each dropped line without counting lines.
    RecordTable<size_t> semicolons_;
    size_t length_ = SIZE_MAX;  // unknown until looked for
    bool collected_ = false;    // the table is filled: run() leaves it as it is
};

}  // namespace tovrin
