#include "inliner/cross_file.h"

#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace tovrin {

FileFacts CrossFileAnalysis::examine(const char* text, const RecordTable<ConstantDef>& defs,
                                     size_t file) {
    return examine_file(text, defs, file);
}

std::vector<std::string> CrossFileAnalysis::names_of(const RecordTable<ConstantDef>& defs) {
    std::vector<std::string> names;
    for (const ConstantDef& def : defs) names.emplace_back(def.name());
    return names;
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
    // The files that declare each name: a use of it that comes back may change their
    // decisions, and nothing else can. Uses only come back, so deciding again just the
    // files a round changed ends where deciding them all until none changes would.
    std::unordered_map<std::string_view, std::vector<size_t>> declaring;
    for (size_t f = 0; f < rewritten.size(); ++f) {
        for (const FileConstant& constant : rewritten[f]->constants) {
            std::vector<size_t>& of_name = declaring[constant.name];
            if (of_name.empty() || of_name.back() != f) of_name.push_back(f);
        }
    }
    std::vector<size_t> round(rewritten.size());
    for (size_t f = 0; f < round.size(); ++f) round[f] = f;
    while (!round.empty()) {
        std::set<size_t> next;
        for (const size_t f : round) {
            const FileFacts& facts = *rewritten[f];
            const Decision decision = decide(facts, world, DECIDE_TO_KEEP);
            for (size_t r = 0; r < facts.constants.size(); ++r) {
                const std::string& name = facts.constants[r].name;
                if (!decision.keeps(r) || !uses_.keep_own_uses(name, facts.file)) continue;
                for (const size_t other : declaring[name]) {
                    if (other != f) next.insert(other);
                }
            }
        }
        round.assign(next.begin(), next.end());
    }
}

SearchedFile CrossFileAnalysis::examine_and_search(const char* text,
                                                   const RecordTable<ConstantDef>& defs,
                                                   size_t file) const {
    UseSearch search(uses_, text, defs, file);
    SearchedFile found{examine_file(text, defs, file, &search), {}};
    found.uses = search.take_uses();
    return found;
}

void CrossFileAnalysis::seal() {
    types_.seal();
    uses_.seal();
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
