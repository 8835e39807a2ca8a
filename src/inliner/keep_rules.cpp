#include "inliner/keep_rules.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace tovrin {

namespace {

// Each rule below tells whether the name of `constants[first]`, its first record, is
// needed for its reason; if so it fills in `need` (set to the first record and
// NEED_USED_ELSEWHERE before) and returns true. A rule that concerns one record holds
// when it holds for any record of the name.

// The first record of the name, from `first` on, that is not private: the one other
// files may name. nullptr when every record is private.
const FileConstant* first_shared(const FileFacts& facts, size_t first, const std::string& name) {
    const std::vector<FileConstant>& constants = facts.constants;
    for (size_t i = first; i < constants.size(); ++i) {
        if (constants[i].name == name && !constants[i].is_private) return &constants[i];
    }
    return nullptr;
}

// A file of the run could not be read whole, and a record of it is not private: that
// file may name it.
bool unread_elsewhere(const FileFacts& facts, size_t first, const UseIndex& uses,
                      KeptConstant& need) {
    const std::optional<size_t> unread = uses.first_unread();
    if (!unread) return false;
    const FileConstant* shared = first_shared(facts, first, need.name);
    if (shared == nullptr) return false;
    need.line = shared->name_line;
    need.reason = NEED_UNREAD;
    need.place = NamePlace{std::string(), *unread, 0};
    return true;
}

// Another file uses it, and a record of it is not private.
bool used_elsewhere(const FileFacts& facts, size_t first, const UseIndex& uses,
                    KeptConstant& need) {
    const FileConstant* shared = first_shared(facts, first, need.name);
    if (shared == nullptr) return false;
    const NamePlace* use = uses.use_outside(need.name, facts.file);
    if (use == nullptr) return false;
    need.line = shared->name_line;
    need.place = *use;
    return true;
}

// The rules that tell by one place the file or the run holds for the name.
bool found_at(const NamePlace* place, NeedReason reason, KeptConstant& need) {
    if (place == nullptr) return false;
    need.reason = reason;
    need.place = *place;
    return true;
}

const NamePlace* place_in(const std::unordered_map<std::string, NamePlace>& places,
                          const std::string& name) {
    const auto found = places.find(name);
    return found == places.end() ? nullptr : &found->second;
}

// Its own file declares it again with another value.
bool declared_with_other_value(const FileFacts& facts, size_t first, KeptConstant& need) {
    const std::vector<FileConstant>& constants = facts.constants;
    for (size_t i = first + 1; i < constants.size(); ++i) {
        if (constants[i].name != need.name || constants[i].value == constants[first].value) {
            continue;
        }
        need.reason = NEED_DIFFERENT_VALUES;
        need.place = NamePlace{constants[i].value, facts.file, constants[i].name_line};
        return true;
    }
    return false;
}

// The first record of the name, from `first` on, for which `place_of` gives a place
// whose token is not empty.
template <class PlaceOf>
bool record_rule(const FileFacts& facts, size_t first, NeedReason reason, PlaceOf place_of,
                 KeptConstant& need) {
    const std::vector<FileConstant>& constants = facts.constants;
    for (size_t i = first; i < constants.size(); ++i) {
        if (constants[i].name != need.name) continue;
        const NamePlace place = place_of(constants[i]);
        if (place.token.empty()) continue;
        need.line = constants[i].name_line;
        need.reason = reason;
        need.place = place;
        return true;
    }
    return false;
}

// A declaration that does not stand on one line: the rewrite takes out only the line
// of its ";". The place is the line of its first word, or of its ";", that is not the
// line of its name.
NamePlace off_line(const FileConstant& constant) {
    if (constant.first_word.line != constant.name_line) return constant.first_word;
    if (constant.line != constant.name_line) {
        return NamePlace{";", constant.first_word.file, constant.line};
    }
    return NamePlace{};
}

// Its file uses the name outside its declarations while another file declares it, not
// private, with another value: a use may mean that one, inherited, and the rewrite
// would give it this file's value.
bool shadowed(const FileFacts& facts, size_t first, const UseIndex& uses, KeptConstant& need) {
    if (facts.used.count(need.name) == 0) return false;
    return record_rule(
        facts, first, NEED_SHADOWED,
        [&](const FileConstant& constant) {
            const NamePlace* other = uses.other_value(constant.name, facts.file, constant.value);
            return other != nullptr ? *other : NamePlace{};
        },
        need);
}

// A rule of one field of the records, which holds where that field's token is not
// empty.
bool field_rule(const FileFacts& facts, size_t first, NeedReason reason,
                NamePlace FileConstant::*field, KeptConstant& need) {
    return record_rule(
        facts, first, reason, [field](const FileConstant& c) { return c.*field; }, need);
}

// Its doc comment, which goes with it, names "#OTHER", a constant's name in the run (or,
// with the file alone, in the file).
bool names_a_constant_in_its_doc(const FileFacts& facts, size_t first, const UseIndex* uses,
                                 KeptConstant& need) {
    return record_rule(
        facts, first, NEED_DOC_REFERENCE,
        [&](const FileConstant& c) {
            const std::string& named = c.doc_reference.token;
            if (named.empty()) return NamePlace{};
            const bool declared =
                uses != nullptr
                    ? uses->declares(named)
                    : std::any_of(facts.constants.begin(), facts.constants.end(),
                                  [&](const FileConstant& o) { return o.name == named; });
            return declared ? c.doc_reference : NamePlace{};
        },
        need);
}

// Its own file holds a unicode escape that changes its tokens, or, where a record is not
// private, a file of the run that names it anywhere does: what the facts of that file
// tell is not what javac reads there.
bool in_changed_tokens(const FileFacts& facts, size_t first, const UseIndex* uses,
                       KeptConstant& need) {
    if (!facts.changed_tokens.token.empty()) {
        return found_at(&facts.changed_tokens, NEED_ESCAPE_CHANGES_TOKENS, need);
    }
    if (uses == nullptr || first_shared(facts, first, need.name) == nullptr) return false;
    return found_at(uses->first_mention(USE_CHANGED_TOKENS, need.name), NEED_ESCAPE_CHANGES_TOKENS,
                    need);
}

// The rules of what the run's other code needs, and of what the docs and the objects
// hold.
bool needed_by_others(const FileFacts& facts, size_t first, const UseIndex* uses, World world,
                      KeptConstant& need) {
    const std::string& name = need.name;
    if (in_changed_tokens(facts, first, uses, need)) return true;
    if (uses != nullptr && used_elsewhere(facts, first, *uses, need)) return true;
    if (found_at(place_in(facts.qualified, name), NEED_QUALIFIED_USE, need)) return true;
    if (declared_with_other_value(facts, first, need)) return true;
    if (world == OPEN_WORLD &&
        field_rule(facts, first, NEED_PUBLIC, &FileConstant::visibility, need))
        return true;
    if (uses != nullptr &&
        found_at(uses->first_mention(USE_HASH, name), NEED_HASH_REFERENCE, need)) {
        return true;
    }
    if (names_a_constant_in_its_doc(facts, first, uses, need)) return true;
    if (field_rule(facts, first, NEED_DANGLING_DOC, &FileConstant::dangling_doc, need)) return true;
    if (field_rule(facts, first, NEED_ANNOTATED, &FileConstant::annotation, need)) return true;
    return field_rule(facts, first, NEED_INSTANCE_FIELD, &FileConstant::instance_field, need);
}

// The rules of what the rewrite of its own file would break.
bool needed_by_the_rewrite(const FileFacts& facts, size_t first, const UseIndex* uses,
                           KeptConstant& need) {
    const std::string& name = need.name;
    if (uses != nullptr &&
        found_at(uses->first_mention(USE_LITERAL, name), NEED_IN_LITERAL, need)) {
        return true;
    }
    if (found_at(place_in(facts.declared, name), NEED_NAME_DECLARED, need)) return true;
    if (found_at(place_in(facts.other_meaning, name), NEED_OTHER_MEANING, need)) return true;
    if (found_at(place_in(facts.escaped, name), NEED_ESCAPED_NAME, need)) return true;
    if (record_rule(facts, first, NEED_SPANS_LINES, off_line, need)) return true;
    if (uses != nullptr && shadowed(facts, first, *uses, need)) return true;
    if (found_at(place_in(facts.may_be_hidden, name), NEED_SUPERTYPE_MAY_HIDE, need)) return true;
    if (found_at(place_in(facts.spaced, name), NEED_SPACED_QUALIFIER, need)) return true;
    if (field_rule(facts, first, NEED_SHARED_LINE, &FileConstant::shared_line, need)) return true;
    return found_at(place_in(facts.whole_value, name), NEED_WHOLE_VALUE, need);
}

// Whether the name of `constants[first]`, its first record, is needed, and why.
bool need_of(const FileFacts& facts, size_t first, const UseIndex* uses, World world,
             KeptConstant& need) {
    const FileConstant& constant = facts.constants[first];
    need = KeptConstant{constant.name, constant.name_line, NEED_USED_ELSEWHERE, NamePlace{}};
    if (needed_by_others(facts, first, uses, world, need)) return true;
    if (needed_by_the_rewrite(facts, first, uses, need)) return true;
    // Last, so that a constant kept for a reason of its own tells that one; it never
    // holds in a run whose files were all read.
    return uses != nullptr && unread_elsewhere(facts, first, *uses, need);
}

}  // namespace

std::vector<KeptConstant> needed_constants(const FileFacts& facts, const UseIndex* uses,
                                           World world) {
    std::vector<KeptConstant> needed;
    std::unordered_set<std::string_view> seen;
    for (size_t i = 0; i < facts.constants.size(); ++i) {
        if (!seen.insert(facts.constants[i].name).second) continue;
        KeptConstant need;
        if (need_of(facts, i, uses, world, need)) needed.push_back(std::move(need));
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
                needed.push_back(KeptConstant{constants[i].name, constants[i].name_line,
                                              NEED_SAME_LINE,
                                              NamePlace{by.name, facts.file, by.line}});
            }
        }
    }
    return kept;
}

}  // namespace tovrin
