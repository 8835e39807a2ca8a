#include "inliner/keep_rules.h"

#include <algorithm>
#include <cstddef>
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

// Whether a record is a field, not a local constant of a method (one that no type's
// body holds directly).
bool is_field(const FileConstant& constant) {
    return constant.owner >= 0;
}

// Whether another file may name a record: it is not private, and it is a field.
bool other_files_may_name(const FileConstant& constant) {
    return !constant.is_private && is_field(constant);
}

// The first record of the name, from `first` on, that another file may name; nullptr
// when there is none.
const FileConstant* first_shared(const FileFacts& facts, size_t first, const std::string& name) {
    const std::vector<FileConstant>& constants = facts.constants;
    for (size_t i = first; i < constants.size(); ++i) {
        if (constants[i].name == name && other_files_may_name(constants[i])) return &constants[i];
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

// Another file uses it where the use may mean a record of it that is not private. By
// the run's model of types, a use qualified by a name that names with certainty
// another type (Byte.SIZE for Float's SIZE) means none, nor does a bare use in a file
// that neither imports it statically nor declares a type that may inherit it.
bool used_elsewhere(const FileFacts& facts, size_t first, const UseIndex& uses,
                    const TypeModel& types, KeptConstant& need) {
    const FileConstant* shared = first_shared(facts, first, need.name);
    if (shared == nullptr) return false;
    std::vector<int> owners;
    for (size_t i = first; i < facts.constants.size(); ++i) {
        const FileConstant& c = facts.constants[i];
        if (c.name == need.name && other_files_may_name(c)) owners.push_back(c.owner);
    }
    const NamePlace* use = uses.use_outside(need.name, facts.file, [&](const NamePlace& place) {
        const size_t dot = place.token.rfind('.');
        const std::string_view qualifier = std::string_view(place.token).substr(0, dot);
        return std::any_of(owners.begin(), owners.end(), [&](int owner) {
            const TypeId id{facts.file, owner};
            if (dot == std::string::npos) return types.may_reach_bare(place.file, need.name, id);
            return !types.names_other_type(place.file, qualifier, id);
        });
    });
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
// private, with another value: a use may mean that one, inherited or imported, as the
// run's model of types tells, and the rewrite would give it this file's value.
bool shadowed(const FileFacts& facts, size_t first, const UseIndex& uses, const TypeModel& types,
              KeptConstant& need) {
    if (facts.used.count(need.name) == 0) return false;
    const auto may_reach = [&](size_t file, int owner) {
        return owner >= 0 && types.may_reach_bare(facts.file, need.name, TypeId{file, owner});
    };
    return record_rule(
        facts, first, NEED_SHADOWED,
        [&](const FileConstant& constant) {
            const NamePlace* other =
                uses.other_value(constant.name, facts.file, constant.value, may_reach);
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

// The types of the constant's file as the rules ask them: the run's model where it
// holds the file (which took the types out of the facts), or else one of the file
// alone, made when first asked.
class TypesOf {
public:
    TypesOf(const FileFacts& facts, const TypeModel* run) : facts_(facts), run_(run) {}
    const TypeModel& model() {
        if (run_ != nullptr && run_->file(facts_.file) != nullptr) return *run_;
        if (alone_.file(facts_.file) == nullptr) {
            alone_.add(facts_.file, facts_.types);
            alone_.seal();
        }
        return alone_;
    }
    // A type of the file, as the model that answers for it holds it.
    const DeclaredType& type(int index) {
        return model().file(facts_.file)->types[static_cast<size_t>(index)];
    }

private:
    const FileFacts& facts_;
    const TypeModel* run_;
    TypeModel alone_;
};

// How the rules name a type of the file: "C", or "new T" for an anonymous class.
std::string type_words(const DeclaredType& type) {
    if (!type.name.empty() || type.supertypes.empty()) return type.name;
    return "new " + type.supertypes.front();
}

// Not private, in a class whose objects may be serialized, which declares no
// serialVersionUID: the default one covers the field.
bool in_serialized_form(const FileFacts& facts, size_t first, TypesOf& types, KeptConstant& need) {
    return record_rule(
        facts, first, NEED_SERIALIZED,
        [&](const FileConstant& c) {
            if (c.is_private || c.owner < 0 || types.type(c.owner).declares_serial_uid) {
                return NamePlace{};
            }
            const Serialization form = types.model().serialization(facts.file, c.owner);
            if (form.kind == Serialization::NOT_SERIALIZABLE) return NamePlace{};
            const DeclaredType& owner = types.type(c.owner);
            std::string token = type_words(owner) + ", a subtype of " + form.type;
            if (form.kind == Serialization::MAY_BE) token += ", which this run does not hold";
            return NamePlace{token, facts.file, owner.line};
        },
        need);
}

// Its own file uses it bare inside a type between the use and the declaration it would
// take, which inherits a member that may take the name first: from a supertype the run
// does not hold (or, with a file that could not be read, any supertype), or from one
// whose file names it.
bool inherited_first(const FileFacts& facts, const UseIndex* uses, TypesOf& types,
                     KeptConstant& need) {
    const auto found = facts.inherited_checks.find(need.name);
    if (found == facts.inherited_checks.end()) return false;
    const bool unread = uses != nullptr && uses->first_unread().has_value();
    for (const InheritedCheck& check : found->second) {
        const DeclaredType& type = types.type(check.type);
        Inheritance inherited{Inheritance::UNKNOWN, type.supertypes.front(), 0, 0};
        if (!unread) {
            inherited = types.model().inherited(facts.file, check.type, facts.file,
                                                [&](size_t file) -> std::optional<int64_t> {
                                                    if (uses == nullptr) return std::nullopt;
                                                    return uses->named_in(need.name, file);
                                                });
        }
        if (inherited.kind == Inheritance::NONE) continue;
        std::string inside = "inside " + type_words(type);
        if (!type.name.empty() || inherited.type != type.supertypes.front()) {
            inside += ", a subtype of " + inherited.type;
        }
        if (inherited.kind == Inheritance::UNKNOWN) {
            need.reason = NEED_SUPERTYPE_MAY_HIDE;
            need.place = NamePlace{inside, facts.file, check.line};
        } else {
            need.reason = NEED_INHERITED_NAME;
            need.place = NamePlace{inside, inherited.file, inherited.line};
        }
        return true;
    }
    return false;
}

// Its own file names it as a label of a switch that may be over an enum (its labels
// all bare names), and an enum of the run declares a constant of the name.
bool labels_an_enum_constant(const FileFacts& facts, TypesOf& types, KeptConstant& need) {
    const NamePlace* label = place_in(facts.case_labels, need.name);
    if (label == nullptr || !types.model().enum_constant(need.name)) return false;
    need.reason = NEED_OTHER_MEANING;
    need.place = *label;
    return true;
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

// Its name stands inside a literal: where a record is a field, in any file of the run,
// whose text may name the field to reflection (and its own file's, which the rewrite
// would change); where every record is a local constant, which reflection never finds,
// in its own file alone.
bool in_a_literal(const FileFacts& facts, size_t first, const UseIndex* uses, KeptConstant& need) {
    if (uses == nullptr) return false;
    const std::vector<FileConstant>& constants = facts.constants;
    const bool field =
        std::any_of(constants.begin() + static_cast<std::ptrdiff_t>(first), constants.end(),
                    [&](const FileConstant& c) { return c.name == need.name && is_field(c); });
    const NamePlace* place =
        field ? uses->first_mention(USE_LITERAL, need.name) : place_in(facts.in_literal, need.name);
    return found_at(place, NEED_IN_LITERAL, need);
}

// The rules of what the run's other code needs, and of what the docs and the objects
// hold.
bool needed_by_others(const FileFacts& facts, size_t first, const UseIndex* uses, World world,
                      TypesOf& types, KeptConstant& need) {
    const std::string& name = need.name;
    if (in_changed_tokens(facts, first, uses, need)) return true;
    if (uses != nullptr && used_elsewhere(facts, first, *uses, types.model(), need)) return true;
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
    if (field_rule(facts, first, NEED_INSTANCE_FIELD, &FileConstant::instance_field, need)) {
        return true;
    }
    return in_serialized_form(facts, first, types, need);
}

// The rules of what the rewrite of its own file would break.
bool needed_by_the_rewrite(const FileFacts& facts, size_t first, const UseIndex* uses,
                           TypesOf& types, KeptConstant& need) {
    const std::string& name = need.name;
    if (!facts.unbalanced.token.empty()) return found_at(&facts.unbalanced, NEED_UNBALANCED, need);
    if (in_a_literal(facts, first, uses, need)) return true;
    if (found_at(place_in(facts.declared, name), NEED_NAME_DECLARED, need)) return true;
    if (found_at(place_in(facts.other_meaning, name), NEED_OTHER_MEANING, need)) return true;
    if (labels_an_enum_constant(facts, types, need)) return true;
    if (found_at(place_in(facts.escaped, name), NEED_ESCAPED_NAME, need)) return true;
    if (record_rule(facts, first, NEED_SPANS_LINES, off_line, need)) return true;
    if (uses != nullptr && shadowed(facts, first, *uses, types.model(), need)) return true;
    if (found_at(place_in(facts.may_be_hidden, name), NEED_SUPERTYPE_MAY_HIDE, need)) return true;
    if (inherited_first(facts, uses, types, need)) return true;
    if (found_at(place_in(facts.spaced, name), NEED_SPACED_QUALIFIER, need)) return true;
    if (field_rule(facts, first, NEED_SHARED_LINE, &FileConstant::shared_line, need)) return true;
    return found_at(place_in(facts.whole_value, name), NEED_WHOLE_VALUE, need);
}

// Whether the name of `constants[first]`, its first record, is needed, and why.
bool need_of(const FileFacts& facts, size_t first, const UseIndex* uses, World world,
             TypesOf& types, KeptConstant& need) {
    const FileConstant& constant = facts.constants[first];
    need = KeptConstant{constant.name, constant.name_line, NEED_USED_ELSEWHERE, NamePlace{}};
    if (needed_by_others(facts, first, uses, world, types, need)) return true;
    if (needed_by_the_rewrite(facts, first, uses, types, need)) return true;
    // Last, so that a constant kept for a reason of its own tells that one; it never
    // holds in a run whose files were all read.
    return uses != nullptr && unread_elsewhere(facts, first, *uses, need);
}

}  // namespace

std::vector<KeptConstant> needed_constants(const FileFacts& facts, const UseIndex* uses,
                                           const TypeModel* types, World world) {
    TypesOf types_of(facts, types);
    std::vector<KeptConstant> needed;
    std::unordered_set<std::string_view> seen;
    for (size_t i = 0; i < facts.constants.size(); ++i) {
        if (!seen.insert(facts.constants[i].name).second) continue;
        KeptConstant need;
        if (need_of(facts, i, uses, world, types_of, need)) needed.push_back(std::move(need));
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
