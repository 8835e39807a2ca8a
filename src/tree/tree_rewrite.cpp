#include "tree/tree_rewrite.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_set>

#include "inliner/constant_inliner.h"
#include "tree/tree_diff.h"

namespace tovrin {

namespace {

bool same_text(const std::vector<TextSpan>& spans, const SourceText& source) {
    size_t at = 0;
    for (const TextSpan& span : spans) {
        if (span.size() > source.size() - at ||
            std::memcmp(span.data(), source.data() + at, span.size()) != 0)
            return false;
        at += span.size();
    }
    return at == source.size();
}

std::vector<std::string_view> names_of(const std::vector<FileConstant>& constants) {
    std::vector<std::string_view> names;
    names.reserve(constants.size());
    for (const FileConstant& constant : constants) names.emplace_back(constant.name);
    return names;
}

std::vector<std::string_view> names_of(const ConstantTable& defs) {
    std::vector<std::string_view> names;
    names.reserve(defs.size());
    for (const ConstantDef& def : defs) names.push_back(def.name());
    return names;
}

}  // namespace

ConstantCounts count_constants(const std::vector<std::string_view>& names,
                               const Decision& decision) {
    std::unordered_set<std::string_view> needed;
    for (const KeptConstant& kept : decision.kept) needed.insert(kept.name);
    ConstantCounts counts;
    for (size_t r = 0; r < names.size(); ++r) {
        if (!decision.keeps(r)) ++counts.inlined;
        if (needed.count(names[r]) != 0) ++counts.kept;
    }
    return counts;
}

FileRecord Rewriter::rewrite(size_t i) const {
    FileRecord record = rewrite_file(i);
    // Where results go nowhere, the worker that read the text lets go of it: carried to
    // the thread that places results, it would be freed there, away from the memory
    // the worker allocates from.
    if (destination == RESULTS_NOWHERE) record.let_go_of_text();
    return record;
}

FileRecord Rewriter::rewrite_file(size_t i) const {
    FileRecord record;
    record.index = i;
    const TreeFile& file = files[i];
    if (findings.failed(i)) {
        record.fail(FAILED_READ, findings.state(i).failure);
        return record;
    }
    if (file.role == FILE_FOR_USES) return record;
    try {
        std::optional<Decision> decision = decided_early(record);
        const bool as_it_is = comes_out_as_it_is(record, decision);
        if (as_it_is && destination != RESULTS_UNDER_FOLDER) return record;
        record.file = read_whole(file);
        if (record.file.failed()) {
            record.fail(FAILED_READ, record.file.failure);
            return record;
        }
        // What the passes decided on was this file as they read it.
        if (findings.ran() && file.is_java() &&
            !same_unchanged(findings.state(i).identity, record.file.identity)) {
            record.fail(FAILED_READ, changed_during_run("read"));
            return record;
        }
        const SourceText& source = *record.file.source;
        if (as_it_is) {
            record.spans.push_back({source.data(), source.size()});
        } else {
            rewrite_text(record, decision);
        }
    } catch (const std::bad_alloc&) {
        record.spans.clear();
        record.diff.clear();
        record.fail(FAILED_READ, out_of_memory());
    }
    return record;
}

// The decision on file i made from the facts the analysis held of it, or none where
// it holds none; with the count of failures it was made knowing.
std::optional<Decision> Rewriter::decided_early(FileRecord& record) const {
    const FileFacts* facts = findings.held_facts(record.index);
    if (facts == nullptr || !plan.cross_file) return std::nullopt;
    record.failures_known = findings.analysis.failures();
    return findings.analysis.decide(*facts, plan.world,
                                    plan.keeps ? DECIDE_TO_KEEP : DECIDE_TO_REPORT);
}

// Whether the file's result is its content: a file read whole without a constant, or
// copied, or decided on what the analysis held (`decision`) to keep every constant,
// which only -o needs to read again, to write it. The last one's record then takes the
// constants kept.
bool Rewriter::comes_out_as_it_is(FileRecord& record, std::optional<Decision>& decision) const {
    const size_t i = record.index;
    if (!files[i].is_java() || (findings.ran() && findings.state(i).found == FOUND_NOTHING))
        return true;
    if (!decision) return false;
    const std::vector<bool>& records = decision->records;
    if (std::find(records.begin(), records.end(), false) != records.end()) return false;
    record.counts = count_constants(names_of(findings.held_facts(i)->constants), *decision);
    record.kept = std::move(decision->kept);
    return true;
}

// Decides the constants of the file collected in `inliner` and marks those kept in it.
// `early` is the decision made from the facts the analysis held, where it held them;
// else the file is examined again, and decided.
void Rewriter::decide_text(FileRecord& record, ConstantInliner& inliner,
                           std::optional<Decision>& early) const {
    const FileFacts* held = early ? findings.held_facts(record.index) : nullptr;
    std::optional<FileFacts> examined;
    if (held == nullptr) {
        examined = CrossFileAnalysis::examine(inliner.text, inliner.defs, record.index);
        held = &*examined;
    }
    const FileFacts& facts = *held;
    Decision decision;
    if (early) {
        decision = std::move(*early);
    } else if (plan.cross_file) {
        record.failures_known = findings.analysis.failures();
        decision = findings.analysis.decide(facts, plan.world,
                                            plan.keeps ? DECIDE_TO_KEEP : DECIDE_TO_REPORT);
    }
    record.counts = count_constants(names_of(facts.constants), decision);
    record.kept = std::move(decision.kept);
    if (plan.keeps) inliner.keep_declarations(decision.records);
    for (size_t r = 0; r < facts.constants.size(); ++r) {
        if (decision.keeps(r)) continue;
        // Only a kept constant is decided on the other files' texts.
        if (plan.keeps && !facts.constants[r].is_private) record.removes_shared = true;
        if (plan.lists_inlined) record.inlined_constants.push_back(facts.constants[r]);
    }
}

// The file's result: tovrin's, but for the constants kept.
void Rewriter::rewrite_text(FileRecord& record, std::optional<Decision>& early) const {
    const SourceText& source = *record.file.source;
    ConstantInliner inliner(source.data(), source.size(), TraceSink::discard());
    if (plan.cross_file || plan.lists_inlined) {
        inliner.collect_constants();
        decide_text(record, inliner, early);
    }
    if (plan.careful) {
        inliner.edit(record.spans);
    } else {
        inliner.run(record.spans);
    }
    // Without a decision, every record collected is inlined.
    if (!plan.cross_file && !plan.lists_inlined) {
        record.counts = count_constants(names_of(inliner.defs), Decision());
    }
    record.changed = !same_text(record.spans, source);
    if (plan.diffs && record.changed) {
        std::string after;
        for (const TextSpan& span : record.spans) after.append(span.data(), span.size());
        record.diff = unified_diff(diff_path(plan.diff_base, files[record.index].path),
                                   std::string_view(source.data(), source.size()), after);
    }
}

}  // namespace tovrin
