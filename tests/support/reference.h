// The rewrite as its two passes read token by token, for tests, fuzzers and the corpus
// check to hold the engine against: pass 1 in MODE_SKIP_COMMENTS and pass 2 in
// MODE_RAW, each through next_token and its token buffer, every record looked up in
// list order. Slow and plain on purpose; it shares nothing with the engine but the
// scanner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "inliner/constant_table.h"

namespace tovrin::reference {

// A constant record with texts of its own.
struct Record {
    std::string name;
    std::string value;
    int64_t line;
    bool operator==(const Record& o) const {
        return name == o.name && value == o.value && line == o.line;
    }
};
std::ostream& operator<<(std::ostream& os, const Record& r);

std::vector<Record> records_of(const ConstantTable& defs);

// Pass 1: the records of the zero-terminated `text`, in table order.
std::vector<Record> collect_stepwise(const char* text);

// Pass 2 by `defs`: sets `output` to the rewritten text and `trace` to its trace lines,
// and returns the output's length plus one.
size_t rewrite_stepwise(const char* text, const std::vector<Record>& defs, std::string& output,
                        std::string& trace);

// What the engine makes of a text.
struct EngineRun {
    std::string output;
    size_t count = 0;
    std::string trace;
    std::vector<Record> records;
};

// Runs the engine on the zero-terminated `text` with its trace kept, into `run`, and
// again untraced, as a string and as spans. Returns what sets any of them apart from
// each other or from the reference (records, output, count, trace), or from the text
// itself when nothing was collected; an empty string when all agree.
std::string check_engine(const char* text, EngineRun& run);

// Empty for equal texts; otherwise where they part, with a little of each around it.
std::string where_texts_part(const std::string& actual, const std::string& expected);

}  // namespace tovrin::reference
