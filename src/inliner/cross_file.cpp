#include "inliner/cross_file.h"

#include <utility>

namespace tovrin {

FileFacts CrossFileAnalysis::examine(const char* text, const RecordTable<ConstantDef>& defs,
                                     size_t file) {
    return examine_file(text, defs, file);
}

void CrossFileAnalysis::declare(const FileFacts& facts) {
    uses_.add_declared(facts);
    if (!facts.constants.empty()) declared_.push_back(facts);
}

void CrossFileAnalysis::settle(World world, const std::function<bool(size_t)>& rewritten) {
    uses_.drop_own_uses();
    for (const FileFacts& facts : declared_) {
        if (rewritten(facts.file)) continue;
        for (const FileConstant& constant : facts.constants) {
            uses_.keep_own_uses(constant.name, facts.file);
        }
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (const FileFacts& facts : declared_) {
            if (!rewritten(facts.file)) continue;
            const Decision decision = decide(facts, world, DECIDE_TO_KEEP);
            for (size_t r = 0; r < facts.constants.size(); ++r) {
                if (decision.keeps(r) && uses_.keep_own_uses(facts.constants[r].name, facts.file)) {
                    changed = true;
                }
            }
        }
    }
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
