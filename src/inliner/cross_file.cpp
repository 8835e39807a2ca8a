#include "inliner/cross_file.h"

#include <utility>

namespace tovrin {

FileFacts CrossFileAnalysis::examine(const char* text, const RecordTable<ConstantDef>& defs,
                                     size_t file) {
    return examine_file(text, defs, file);
}

void CrossFileAnalysis::declare(const FileFacts& facts) {
    uses_.add_declared(facts);
}

bool CrossFileAnalysis::needs_uses() const {
    return !uses_.empty();
}

std::vector<FoundUse> CrossFileAnalysis::find_uses(const char* text,
                                                   const RecordTable<ConstantDef>& defs,
                                                   size_t file) const {
    return uses_.find_uses(text, defs, file);
}

void CrossFileAnalysis::add_uses(std::vector<FoundUse> uses) {
    uses_.add_uses(std::move(uses));
}

void CrossFileAnalysis::fail_file(size_t file) {
    uses_.add_unread(file);
}

size_t CrossFileAnalysis::failures() const {
    return uses_.unread_count();
}

Decision CrossFileAnalysis::decide(const FileFacts& facts, World world, DecisionUse use) const {
    Decision decision;
    decision.kept = needed_constants(facts, &uses_, world);
    if (use == DECIDE_TO_KEEP) {
        decision.records = records_kept(facts, decision.kept);
    } else {
        decision.records.assign(facts.constants.size(), false);
    }
    return decision;
}

}  // namespace tovrin
