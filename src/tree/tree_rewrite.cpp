#include "tree/tree_rewrite.h"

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

size_t distinct_names(const RecordTable<ConstantDef>& defs) {
    std::unordered_set<std::string_view> names;
    for (const ConstantDef& def : defs) names.insert(def.name());
    return names.size();
}

}  // namespace

FileRecord Rewriter::rewrite(size_t i) const {
    FileRecord record;
    record.index = i;
    const TreeFile& file = files[i];
    if (findings.failed(i)) {
        record.fail(FAILED_READ, findings.failure[i]);
        return record;
    }
    if (file.role == FILE_FOR_USES) return record;
    try {
        // A file read whole without a constant, or copied, has its content for result,
        // which only -o needs to read again, to write it.
        const bool as_it_is =
            !file.is_java() || (findings.ran() && findings.found[i] == FOUND_NOTHING);
        if (as_it_is && destination != RESULTS_UNDER_FOLDER) return record;
        record.file = read_whole(file);
        if (record.file.failed()) {
            record.fail(FAILED_READ, record.file.failure);
            return record;
        }
        // What the passes decided on was this file as they read it.
        if (findings.ran() && file.is_java() &&
            !same_unchanged(findings.identity[i], record.file.identity)) {
            record.fail(FAILED_READ, changed_during_run("read"));
            return record;
        }
        const SourceText& source = *record.file.source;
        if (as_it_is) {
            record.spans.push_back({source.data(), source.size()});
        } else {
            rewrite_text(record);
        }
    } catch (const std::bad_alloc&) {
        record.spans.clear();
        record.diff.clear();
        record.fail(FAILED_READ, out_of_memory());
    }
    return record;
}

// The file's result: tovrin's, but for the constants kept.
void Rewriter::rewrite_text(FileRecord& record) const {
    const SourceText& source = *record.file.source;
    ConstantInliner inliner(source.data(), source.size(), TraceSink::discard());
    if (plan.cross_file || plan.lists_inlined) {
        inliner.collect_constants();
        FileFacts facts = CrossFileAnalysis::examine(source.data(), inliner.defs, record.index);
        Decision decision;
        if (plan.cross_file) {
            record.failures_known = findings.analysis.failures();
            decision = findings.analysis.decide(facts, plan.world,
                                                plan.keeps ? DECIDE_TO_KEEP : DECIDE_TO_REPORT);
            record.kept = std::move(decision.kept);
        }
        if (plan.keeps) inliner.keep_declarations(decision.records);
        for (size_t r = 0; r < facts.constants.size(); ++r) {
            if (decision.keeps(r)) continue;
            // Only a kept constant is decided on the other files' texts.
            if (plan.keeps && !facts.constants[r].is_private) record.removes_shared = true;
            if (plan.lists_inlined)
                record.inlined_constants.push_back(std::move(facts.constants[r]));
        }
    }
    inliner.run(record.spans);
    record.inlined = distinct_names(inliner.defs);
    record.changed = !same_text(record.spans, source);
    if (plan.diffs && record.changed) {
        std::string after;
        for (const TextSpan& span : record.spans) after.append(span.data(), span.size());
        record.diff = unified_diff(diff_path(plan.diff_base, files[record.index].path),
                                   std::string_view(source.data(), source.size()), after);
    }
}

}  // namespace tovrin
