#include "inliner/cross_file.h"

#include <unordered_set>
#include <utility>

namespace tovrin {

FileFacts CrossFileAnalysis::examine(const char* text, const RecordTable<ConstantDef>& defs,
                                     size_t file) {
    return examine_file(text, defs, file);
}

void CrossFileAnalysis::declare(const FileFacts& facts) {
    uses_.add_declared(facts);
}

void CrossFileAnalysis::declare_types(FileFacts& facts) {
    types_.add(facts.file, std::move(facts.types));
    facts.types = FileTypes{};
}

void CrossFileAnalysis::settle(World world, const std::vector<const FileFacts*>& rewritten) {
    std::unordered_set<size_t> files;
    for (const FileFacts* facts : rewritten) files.insert(facts->file);
    uses_.drop_own_uses([&files](size_t file) { return files.count(file) != 0; });
    for (bool changed = true; changed;) {
        changed = false;
        for (const FileFacts* facts : rewritten) {
            const Decision decision = decide(*facts, world, DECIDE_TO_KEEP);
            for (size_t r = 0; r < facts->constants.size(); ++r) {
                if (decision.keeps(r) &&
                    uses_.keep_own_uses(facts->constants[r].name, facts->file)) {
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
    decision.kept = needed_constants(facts, &uses_, &types_, world);
    if (use == DECIDE_TO_KEEP) {
        decision.records = records_kept(facts, decision.kept);
    } else {
        decision.records.assign(facts.constants.size(), false);
    }
    return decision;
}

}  // namespace tovrin
