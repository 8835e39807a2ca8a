#include "inliner/use_index.h"

#include <algorithm>
#include <cstddef>
#include <unordered_set>
#include <utility>

#include "inliner/code_walk.h"
#include "inliner/name_hash.h"

namespace tovrin {

namespace {

// The two places of a name in a sieve of `bits` bits, a power of two.
std::pair<size_t, size_t> sieve_places(std::string_view name, size_t bits) {
    const uint64_t hash = fnv1a(name);
    return {static_cast<size_t>(hash) & (bits - 1), static_cast<size_t>(hash >> 32) & (bits - 1)};
}

}  // namespace

void UseIndex::add_declared(const FileFacts& facts) {
    std::unordered_set<std::string> values;  // "NAME=VALUE" already noted for this file
    for (const FileConstant& constant : facts.constants) {
        const auto noted = declared_.emplace(constant.name, false);
        if (noted.second) {
            lookup_.emplace(noted.first->first, false);
            if (constant.name.size() > 1) {
                const uint32_t pair = byte_pair(constant.name[0], constant.name[1]);
                pairs_[pair / 64] |= uint64_t{1} << pair % 64;
            }
            const auto places = sieve_places(constant.name, sieve_.size() * 64);
            sieve_[places.first / 64] |= uint64_t{1} << places.first % 64;
            sieve_[places.second / 64] |= uint64_t{1} << places.second % 64;
        }
        if (constant.is_private) continue;
        noted.first->second = true;
        lookup_[noted.first->first] = true;
        if (values.insert(constant.name + "=" + constant.value).second) {
            values_[constant.name].push_back(
                NamePlace{constant.value, facts.file, constant.name_line});
        }
    }
}

// Never false for a declared name.
bool UseIndex::may_be_declared(std::string_view name) const {
    if (name.size() > 1) {
        const uint32_t pair = byte_pair(name[0], name[1]);
        if ((pairs_[pair / 64] >> pair % 64 & 1) == 0) return false;
    }
    const auto places = sieve_places(name, sieve_.size() * 64);
    return (sieve_[places.first / 64] >> places.first % 64 & 1) != 0 &&
           (sieve_[places.second / 64] >> places.second % 64 & 1) != 0;
}

namespace {

// A set of (name, kind) pairs of one text, as views into it, that tells whether a pair
// was met before.
class MetWords {
public:
    // Whether the pair is new, noting it.
    bool insert(std::string_view name, UseKind kind, uint64_t hash) {
        if ((count_ + 1) * 2 > slots_.size()) grow();
        const size_t mask = slots_.size() - 1;
        for (size_t s = place(hash, kind, mask);; s = (s + 1) & mask) {
            Entry& entry = slots_[s];
            if (entry.name.data() == nullptr) {
                entry = Entry{name, hash, kind};
                ++count_;
                return true;
            }
            if (entry.hash == hash && entry.kind == kind && entry.name == name) return false;
        }
    }

private:
    struct Entry {
        std::string_view name;
        uint64_t hash = 0;
        UseKind kind = USE_CODE;
    };
    static size_t place(uint64_t hash, UseKind kind, size_t mask) {
        return static_cast<size_t>(((hash + kind) * 0x9E3779B97F4A7C15ULL) >> 32) & mask;
    }
    void grow() {
        std::vector<Entry> old(slots_.empty() ? 256 : slots_.size() * 2);
        old.swap(slots_);
        const size_t mask = slots_.size() - 1;
        for (const Entry& entry : old) {
            if (entry.name.data() == nullptr) continue;
            size_t s = place(entry.hash, entry.kind, mask);
            while (slots_[s].name.data() != nullptr) s = (s + 1) & mask;
            slots_[s] = entry;
        }
    }

    std::vector<Entry> slots_;
    size_t count_ = 0;
};

// The rule of what a text uses, the one both find_uses() and first_words() follow:
// hands `take` the first place of each name for each kind of use, in the order they
// are met, for every identifier token in code but the names of the text's own
// declarations (`defs`), every "#NAME" in code or comments and every identifier token
// inside a literal, whose name `wanted(name, kind)` accepts.
template <class Wanted, class Take>
void first_uses(const char* text, const RecordTable<ConstantDef>& defs, const Wanted& wanted,
                const Take& take) {
    MetWords met;
    size_t next = 0;  // the next declaration whose name is still ahead
    CodeWalk walk(text);
    for (CodeToken token; walk.next_word(token);) {
        while (next < defs.size() && defs[next].name().data() < token.text.data()) ++next;
        UseKind kind = USE_CODE;
        switch (token.kind) {
            case CODE_WORD:
                if (next < defs.size() && defs[next].name().data() == token.text.data()) continue;
                break;
            case CODE_HASH_NAME: kind = USE_HASH; break;
            case CODE_LITERAL_WORD: kind = USE_LITERAL; break;
            default: continue;
        }
        const std::string_view name = token.name;
        if (!wanted(name, kind)) continue;
        const uint64_t hash = fnv1a(name);
        if (!met.insert(name, kind, hash)) continue;
        take(FirstWord{token.text, static_cast<size_t>(name.data() - token.text.data()),
                       walk.line_of(token.text.data()), kind, hash});
    }
}

}  // namespace

std::vector<FoundUse> UseIndex::find_uses(const char* text, const RecordTable<ConstantDef>& defs,
                                          size_t file) const {
    std::vector<FoundUse> uses;
    if (lookup_.empty()) return uses;
    const auto wanted = [this](std::string_view name, UseKind kind) {
        if (!may_be_declared(name)) return false;
        const auto declared = lookup_.find(name);
        // A private constant is named in code by its own file alone.
        return declared != lookup_.end() && (kind != USE_CODE || declared->second);
    };
    first_uses(text, defs, wanted, [&](const FirstWord& word) {
        uses.push_back(
            FoundUse{NamePlace{std::string(word.token), file, word.line, word.kind}, word.name_at});
    });
    return uses;
}

std::vector<FirstWord> UseIndex::first_words(const char* text, const RecordTable<ConstantDef>& defs,
                                             size_t file, const WordUses& held) {
    std::vector<FirstWord> words;
    first_uses(
        text, defs,
        [&](std::string_view name, UseKind kind) { return !held.settled_for(file, name, kind); },
        [&words](const FirstWord& word) { words.push_back(word); });
    return words;
}

void UseIndex::add_held(const WordUses& held) {
    std::vector<FoundUse> uses;
    for (const auto& declared : lookup_) {
        const size_t from = uses.size();
        held.uses_of(declared.first, uses);
        // A private constant is named in code by its own file alone.
        if (declared.second) continue;
        uses.erase(std::remove_if(uses.begin() + static_cast<std::ptrdiff_t>(from), uses.end(),
                                  [](const FoundUse& use) { return use.place.kind == USE_CODE; }),
                   uses.end());
    }
    add_uses(std::move(uses));
}

void UseIndex::add_uses(std::vector<FoundUse> uses) {
    for (FoundUse& found : uses) {
        std::string name(found.name());
        NamePlace& use = found.place;
        if (use.kind != USE_CODE) {
            auto& mentions = use.kind == USE_HASH ? hashes_ : literals_;
            const auto noted = mentions.emplace(std::move(name), use);
            if (!noted.second && use.file < noted.first->second.file) noted.first->second = use;
            continue;
        }
        std::vector<NamePlace>& first = uses_[name];
        // One use for each file, the files in path order, two at most.
        const auto at = std::find_if(first.begin(), first.end(),
                                     [&](const NamePlace& p) { return p.file >= use.file; });
        if (at != first.end() && at->file == use.file) continue;
        first.insert(at, std::move(use));
        if (first.size() > 2) first.pop_back();
    }
}

const NamePlace* UseIndex::use_outside(const std::string& name, size_t file) const {
    const auto found = uses_.find(name);
    if (found == uses_.end()) return nullptr;
    for (const NamePlace& use : found->second) {
        if (use.file != file) return &use;
    }
    return nullptr;
}

const NamePlace* UseIndex::first_mention(UseKind kind, const std::string& name) const {
    const auto& mentions = kind == USE_HASH ? hashes_ : literals_;
    const auto found = mentions.find(name);
    return found == mentions.end() ? nullptr : &found->second;
}

const NamePlace* UseIndex::other_value(const std::string& name, size_t file,
                                       const std::string& value) const {
    const auto found = values_.find(name);
    if (found == values_.end()) return nullptr;
    for (const NamePlace& declaration : found->second) {
        if (declaration.file != file && declaration.token != value) return &declaration;
    }
    return nullptr;
}

}  // namespace tovrin
