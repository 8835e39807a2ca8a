/*
 * Checks the inlining engine by doing its work a second time, slowly, and comparing the results.
 * check_engine runs the engine with a trace, compares that run with two untraced ones, then has
 * collect_stepwise gather the records and feeds them to rewrite_stepwise. The first disagreement
 * comes back as a message, and an empty string means agreement. Collecting has to finish before
 * rewriting starts, so a use that stands above its declaration is replaced too.
 */
#include "reference.h"

#include <algorithm>
#include <cstring>

#include "inliner/constant_inliner.h"
#include "scanner/scanner.h"

namespace tovrin::reference {

namespace {

// "int" counts as a modifier here, so collect_stepwise accepts it in any position among the
// others.
bool is_modifier(const char* token) {
    for (const char* word : {"private", "protected", "public", "final", "static", "int"}) {
        if (std::strcmp(token, word) == 0) return true;
    }
    return false;
}

// The look-ahead from a candidate name: "=", one whole number, ";".
void read_declaration(Scanner& scanner, const char* name, std::vector<Record>& records) {
    char token[TOKEN_TEXT_SIZE];
    const std::string kept(name);
    // Tokens read before a mismatch are not handed back. In "final int A final int B = 1;" the
    // second "final" is consumed here, so B is not collected.
    if (scanner.next_token(token) != TK_ASSIGN) return;
    if (scanner.next_token(token) != TK_NUMBER || scanner.piece()) return;
    // Copied before the next call reuses the buffer.
    const std::string value(token);
    if (scanner.next_token(token) != TK_SEMICOLON) return;
    // The line is the scanner's after the semicolon, not the one where the name stood.
    records.push_back({kept, value, scanner.lineno});
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const Record& r) {
    return os << r.name << "=" << r.value << "@" << r.line;
}

std::vector<Record> records_of(const ConstantTable& defs) {
    std::vector<Record> records;
    for (const ConstantDef& def : defs) {
        records.push_back({std::string(def.name()), std::string(def.value()), def.line()});
    }
    return records;
}

// A piece of an over-long run is never a whole token, so never a keyword or a name.
std::vector<Record> collect_stepwise(const char* text) {
    Scanner scanner(text);
    scanner.set_mode(MODE_SKIP_COMMENTS);
    char token[TOKEN_TEXT_SIZE];
    bool final_seen = false;
    bool int_seen = false;
    std::vector<Record> records;
    for (int kind = scanner.next_token(token); kind != TK_END; kind = scanner.next_token(token)) {
        if (!scanner.piece() && is_modifier(token)) {
            // The flags add up over a run of modifiers, so "int static final" qualifies as well as
            // "final int".
            final_seen = final_seen || std::strcmp(token, "final") == 0;
            int_seen = int_seen || std::strcmp(token, "int") == 0;
            continue;
        }
        if (final_seen && int_seen && kind == TK_IDENT && !scanner.piece()) {
            read_declaration(scanner, token, records);
        }
        // Anything but a modifier ends the run. In "final int A = 5, B = 6;" A fails at the comma
        // and B no longer has its modifiers, so neither is recorded.
        final_seen = false;
        int_seen = false;
    }
    return records;
}

size_t rewrite_stepwise(const char* text, const std::vector<Record>& defs, std::string& output,
                        std::string& trace) {
    Scanner scanner(text);
    scanner.set_mode(MODE_RAW);
    char token[TOKEN_TEXT_SIZE];
    size_t drop = 0;
    output.clear();
    trace.clear();
    for (;;) {
        const int kind = scanner.next_token(token);
        // Written before the drop test, so a token on a dropped line and the end token leave trace
        // lines too.
        trace += "lineno =" + std::to_string(scanner.lineno) + "\n";
        // Only the record at `drop` is compared, so `defs` must be in line order. The test
        // precedes the end check, so a final token on a declaration's line still uses up its
        // record.
        if (drop < defs.size() && scanner.lineno == defs[drop].line) {
            scanner.skip_line();
            ++drop;
            continue;
        }
        if (kind == TK_END) return output.size() + 1;
        // With duplicate names the first record wins.
        const auto named = std::find_if(defs.begin(), defs.end(), [&](const Record& r) {
            return !scanner.piece() && r.name == token;
        });
        output += named != defs.end() ? named->value : std::string(token);
    }
}

std::string where_texts_part(const std::string& actual, const std::string& expected) {
    if (actual == expected) return "";
    const auto parted =
        std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    // If one text is a prefix of the other, this is the shorter length. `from` never exceeds it,
    // so both substr calls stay in range. A difference at byte 50 shows bytes 30 to 69.
    const size_t at = static_cast<size_t>(parted.first - actual.begin());
    const size_t from = at < 20 ? 0 : at - 20;
    return "the texts part at byte " + std::to_string(at) + " (sizes " +
           std::to_string(actual.size()) + " and " + std::to_string(expected.size()) + "): \"" +
           actual.substr(from, 40) + "\" against \"" + expected.substr(from, 40) + "\"";
}

namespace {

// The untraced runs of the engine, as a string and as spans, against the traced one.
std::string check_untraced(const char* text, const EngineRun& run) {
    std::string quiet;
    ConstantInliner untraced(text, TraceSink::discard());
    if (untraced.run(quiet) != run.count) return "the untraced run returns another count";
    std::string parted = where_texts_part(quiet, run.output);
    if (!parted.empty()) return "the untraced output differs: " + parted;
    std::vector<TextSpan> spans;
    ConstantInliner pieces(text, TraceSink::discard());
    if (pieces.run(spans) != run.count) return "the run to spans returns another count";
    std::string joined;
    for (const TextSpan& span : spans) joined.append(span.data(), span.size());
    parted = where_texts_part(joined, run.output);
    return parted.empty() ? "" : "the output as spans differs: " + parted;
}

}  // namespace

std::string check_engine(const char* text, EngineRun& run) {
    ConstantInliner inliner(text, TraceSink::to_string(&run.trace));
    run.count = inliner.run(run.output);
    // Read after run, once the engine has collected its constants.
    run.records = records_of(inliner.defs);
    if (run.count != run.output.size() + 1) return "the count is not the output's size plus one";
    std::string problem = check_untraced(text, run);
    if (!problem.empty()) return problem;
    if (run.records.empty() && run.output != text) return "changed although nothing was collected";

    const std::vector<Record> records = collect_stepwise(text);
    if (records != run.records) return "the token-by-token collector finds other records";
    std::string output;
    std::string trace;
    // By now these records equal the engine's, so a difference from here on lies in the rewrite or
    // its trace.
    if (rewrite_stepwise(text, records, output, trace) != run.count) {
        return "the token-by-token rewrite returns another count";
    }
    problem = where_texts_part(run.output, output);
    if (!problem.empty()) return "the token-by-token rewrite differs: " + problem;
    problem = where_texts_part(run.trace, trace);
    return problem.empty() ? "" : "the token-by-token trace differs: " + problem;
}

}  // namespace tovrin::reference
