#include "inliner/cross_file.h"

#include <algorithm>
#include <utility>

#include "inliner/name_hash.h"
#include "inliner/token_words.h"
#include "scanner/scanner.h"

namespace tovrin {

namespace {

// What a token names: the part after its last dot.
std::string_view last_part(std::string_view token) {
    const size_t dot = token.rfind('.');
    return dot == std::string_view::npos ? token : token.substr(dot + 1);
}

// Calls `visit` with every whole token outside comments, the scanner standing after it.
template <class Visit>
void walk_tokens(const char* text, Visit&& visit) {
    Scanner scanner(text);
    scanner.set_mode(MODE_SKIP_COMMENTS);
    for (TokenKind kind = scanner.scan(); kind != TK_END; kind = scanner.scan()) {
        // A piece of an over-long run is no whole token: neither a modifier nor a name.
        if (!scanner.piece()) visit(kind, scanner);
    }
}

}  // namespace

FileFacts examine_file(const char* text, const RecordTable<ConstantDef>& defs, size_t file) {
    FileFacts facts;
    facts.file = file;
    std::unordered_set<std::string_view> names;
    for (const ConstantDef& def : defs) {
        facts.constants.push_back(
            {std::string(def.name()), std::string(def.value()), def.line(), false});
        names.insert(def.name());
    }
    if (defs.empty()) return facts;
    bool private_in_run = false;  // "private" among the modifiers just read
    size_t next = 0;              // the next record whose name is still ahead
    walk_tokens(text, [&](TokenKind kind, const Scanner& scanner) {
        const std::string_view token = token_text(scanner);
        const Modifier modifier = modifier_of(token);
        if (modifier != MOD_NONE) {
            private_in_run = private_in_run || modifier == MOD_PRIVATE;
            return;
        }
        // Declarations do not overlap, so their names stand in table order.
        while (next < defs.size() && defs[next].name().data() < token.data()) ++next;
        if (next < defs.size() && defs[next].name().data() == token.data()) {
            facts.constants[next++].is_private = private_in_run;
        }
        private_in_run = false;
        const std::string_view name = last_part(token);
        if (kind == TK_IDENT && name.size() != token.size() && names.count(name) != 0) {
            facts.qualified.emplace(std::string(name),
                                    NamePlace{std::string(token), file, scanner.lineno});
        }
    });
    return facts;
}

namespace {

// The two places of a name in a sieve of `bits` bits, a power of two.
std::pair<size_t, size_t> sieve_places(std::string_view name, size_t bits) {
    const uint64_t hash = fnv1a(name);
    return {static_cast<size_t>(hash) & (bits - 1), static_cast<size_t>(hash >> 32) & (bits - 1)};
}

}  // namespace

void UseIndex::add_declared(const FileFacts& facts) {
    for (const FileConstant& constant : facts.constants) {
        if (constant.is_private) continue;
        lookup_.insert(*declared_.insert(constant.name).first);
        const auto places = sieve_places(constant.name, sieve_.size() * 64);
        sieve_[places.first / 64] |= uint64_t{1} << places.first % 64;
        sieve_[places.second / 64] |= uint64_t{1} << places.second % 64;
    }
}

// Never false for a declared name.
bool UseIndex::may_be_declared(std::string_view name) const {
    const auto places = sieve_places(name, sieve_.size() * 64);
    return (sieve_[places.first / 64] >> places.first % 64 & 1) != 0 &&
           (sieve_[places.second / 64] >> places.second % 64 & 1) != 0;
}

std::vector<NamePlace> UseIndex::find_uses(const char* text, const RecordTable<ConstantDef>& defs,
                                           size_t file) const {
    std::vector<NamePlace> uses;
    if (lookup_.empty()) return uses;
    std::unordered_set<std::string_view> found;
    size_t next = 0;  // the next declaration whose name is still ahead
    walk_tokens(text, [&](TokenKind kind, const Scanner& scanner) {
        const std::string_view token = token_text(scanner);
        while (next < defs.size() && defs[next].name().data() < token.data()) ++next;
        if (kind != TK_IDENT || (next < defs.size() && defs[next].name().data() == token.data())) {
            return;
        }
        const std::string_view name = last_part(token);
        if (!may_be_declared(name) || lookup_.count(name) == 0 || !found.insert(name).second) {
            return;
        }
        uses.push_back(NamePlace{std::string(token), file, scanner.lineno});
    });
    return uses;
}

void UseIndex::add_uses(std::vector<NamePlace> uses) {
    for (NamePlace& use : uses) {
        std::vector<NamePlace>& first = uses_[std::string(last_part(use.token))];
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

namespace {

// Whether the name of `constants[first]`, its first record, is needed, and why.
bool need_of(const FileFacts& facts, size_t first, const UseIndex* uses, KeptConstant& need) {
    const std::vector<FileConstant>& constants = facts.constants;
    const std::string& name = constants[first].name;
    need = KeptConstant{name, constants[first].line, NEED_USED_ELSEWHERE, NamePlace{}};
    for (size_t i = first; uses != nullptr && i < constants.size(); ++i) {
        if (constants[i].name != name || constants[i].is_private) continue;
        const NamePlace* use = uses->use_outside(name, facts.file);
        if (use == nullptr) break;
        need.line = constants[i].line;
        need.place = *use;
        return true;
    }
    const auto qualified = facts.qualified.find(name);
    if (qualified != facts.qualified.end()) {
        need.reason = NEED_QUALIFIED_USE;
        need.place = qualified->second;
        return true;
    }
    for (size_t i = first + 1; i < constants.size(); ++i) {
        if (constants[i].name != name || constants[i].value == constants[first].value) continue;
        need.reason = NEED_DIFFERENT_VALUES;
        need.place = NamePlace{constants[i].value, facts.file, constants[i].line};
        return true;
    }
    return false;
}

}  // namespace

std::vector<KeptConstant> needed_constants(const FileFacts& facts, const UseIndex* uses) {
    std::vector<KeptConstant> needed;
    std::unordered_set<std::string_view> seen;
    for (size_t i = 0; i < facts.constants.size(); ++i) {
        if (!seen.insert(facts.constants[i].name).second) continue;
        KeptConstant need;
        if (need_of(facts, i, uses, need)) needed.push_back(std::move(need));
    }
    return needed;
}

std::vector<bool> records_kept(const FileFacts& facts, std::vector<KeptConstant>& needed) {
    const std::vector<FileConstant>& constants = facts.constants;
    std::unordered_set<std::string> names;
    for (const KeptConstant& need : needed) names.insert(need.name);
    std::vector<bool> kept(constants.size(), false);
    for (bool grown = true; grown;) {
        grown = false;
        // The first kept record on each line, whose name a line's other records cite.
        std::unordered_map<int64_t, const FileConstant*> lines;
        for (size_t i = 0; i < constants.size(); ++i) {
            if (names.count(constants[i].name) != 0) kept[i] = true;
            if (kept[i]) lines.emplace(constants[i].line, &constants[i]);
        }
        for (size_t i = 0; i < constants.size(); ++i) {
            const auto on_line = lines.find(constants[i].line);
            if (kept[i] || on_line == lines.end()) continue;
            kept[i] = grown = true;
            if (names.insert(constants[i].name).second) {
                const FileConstant& by = *on_line->second;
                needed.push_back(KeptConstant{constants[i].name, constants[i].line, NEED_SAME_LINE,
                                              NamePlace{by.name, facts.file, by.line}});
            }
        }
    }
    return kept;
}

}  // namespace tovrin
