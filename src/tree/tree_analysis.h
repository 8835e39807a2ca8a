// Stand-in until the inliner's own analysis interface lands.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "inliner/cross_file.h"

namespace tovrin {

struct Decision {
    std::vector<KeptConstant> kept;
    std::vector<bool> stays;
};

class CrossFileAnalysis {
public:
    void declare(const FileFacts& facts) { uses_.add_declared(facts); }
    bool needs_uses() const { return !uses_.empty(); }
    std::vector<FoundUse> find_uses(const char* text, const RecordTable<ConstantDef>& defs,
                                    size_t file) const {
        return uses_.find_uses(text, defs, file);
    }
    void add_uses(std::vector<FoundUse> uses) { uses_.add_uses(std::move(uses)); }
    void fail_file(size_t file) {
        size_t first = first_failed_.load();
        while (file < first && !first_failed_.compare_exchange_weak(first, file)) {
        }
        ++failures_;
    }
    size_t failures() const { return failures_.load(); }
    Decision decide(const FileFacts& facts, World world, bool keeps) const {
        Decision d;
        const size_t failed = first_failed_.load();
        d.kept = needed_constants(facts, &uses_, world);
        if (failed != NONE) {
            // Constants kept for a reason of their own keep it; of the others, those a
            // file that could not be read may name are kept for that.
            std::vector<KeptConstant> all;
            std::vector<std::string> seen;
            for (size_t i = 0; i < facts.constants.size(); ++i) {
                const FileConstant& c = facts.constants[i];
                if (std::find(seen.begin(), seen.end(), c.name) != seen.end()) continue;
                seen.push_back(c.name);
                bool found = false;
                for (const KeptConstant& k : d.kept) {
                    if (k.name == c.name) {
                        all.push_back(k);
                        found = true;
                    }
                }
                if (found) continue;
                for (size_t j = i; j < facts.constants.size(); ++j) {
                    if (facts.constants[j].name == c.name && !facts.constants[j].is_private) {
                        all.push_back(KeptConstant{c.name, facts.constants[j].name_line,
                                                   NEED_UNREAD, NamePlace{"", failed, 0}});
                        break;
                    }
                }
            }
            d.kept = std::move(all);
        }
        d.stays.assign(facts.constants.size(), false);
        if (keeps) d.stays = records_kept(facts, d.kept);
        return d;
    }

private:
    static constexpr size_t NONE = static_cast<size_t>(-1);
    UseIndex uses_;
    std::atomic<size_t> first_failed_{NONE};
    std::atomic<size_t> failures_{0};
};

}  // namespace tovrin
