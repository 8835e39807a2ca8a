#include "model/type_model.h"

#include <algorithm>
#include <initializer_list>
#include <set>
#include <utility>

namespace tovrin {

namespace {

// Deeper than this a name is taken as not known: supertypes that name each other in a
// circle, which javac refuses, must not make the model run on.
constexpr int MAX_DEPTH = 24;

// The parts of a dotted name.
std::vector<std::string_view> parts_of(std::string_view written) {
    std::vector<std::string_view> parts;
    for (size_t at = 0; at <= written.size();) {
        const size_t dot = std::min(written.find('.', at), written.size());
        parts.push_back(written.substr(at, dot - at));
        at = dot + 1;
    }
    return parts;
}

std::string_view last_part(std::string_view written) {
    const size_t dot = written.rfind('.');
    return dot == std::string_view::npos ? written : written.substr(dot + 1);
}

// Of the three types of java.lang that Java's definition fixes for what subtypes
// inherit, the one named so, or an empty name.
std::string_view fixed_java_lang(std::string_view name) {
    for (const std::string_view fixed : {"Object", "Enum", "Record"}) {
        if (name == fixed) return fixed;
    }
    return std::string_view();
}

}  // namespace

void TypeModel::add(size_t file, FileTypes types) {
    if (!types.followed) unsure_packages_.push_back(types.package);
    const std::string prefix = types.package.empty() ? std::string() : types.package + ".";
    std::vector<std::string> names(types.types.size());
    for (size_t i = 0; i < types.types.size(); ++i) {
        const DeclaredType& type = types.types[i];
        if (type.name.empty()) continue;
        if (type.enclosing == -1) {
            names[i] = prefix + type.name;
        } else if (type.member && !names[static_cast<size_t>(type.enclosing)].empty()) {
            names[i] = names[static_cast<size_t>(type.enclosing)] + "." + type.name;
        }
        if (names[i].empty()) continue;
        const TypeId id{file, static_cast<int>(i)};
        const auto noted = qualified_.emplace(names[i], id);
        if (!noted.second) noted.first->second.type = -1;  // two types of one name
    }
    for (const std::string& name : types.enum_constants) {
        const auto noted = enum_constants_.emplace(name, file);
        if (!noted.second && file < noted.first->second) noted.first->second = file;
    }
    files_[file] = std::move(types);
}

std::optional<size_t> TypeModel::enum_constant(const std::string& name) const {
    const auto found = enum_constants_.find(name);
    if (found == enum_constants_.end()) return std::nullopt;
    return found->second;
}

const FileTypes* TypeModel::file(size_t file) const {
    const auto found = files_.find(file);
    return found == files_.end() ? nullptr : &found->second;
}

const DeclaredType* TypeModel::type_of(TypeId id) const {
    const FileTypes* types = file(id.file);
    if (types == nullptr || id.type < 0 || static_cast<size_t>(id.type) >= types->types.size()) {
        return nullptr;
    }
    return &types->types[static_cast<size_t>(id.type)];
}

// A type of a file not followed is not sure, and neither is the absence of a type
// from the package of one.
TypeModel::Found TypeModel::lookup(const std::string& qualified) const {
    const auto found = qualified_.find(qualified);
    if (found == qualified_.end()) {
        for (const std::string& package : unsure_packages_) {
            if (package.empty() || (qualified.size() > package.size() &&
                                    qualified.compare(0, package.size(), package) == 0 &&
                                    qualified[package.size()] == '.')) {
                return Found{Found::NOT_SURE, {}, {}};
            }
        }
        return Found{};
    }
    if (found->second.type == -1 || !files_.at(found->second.file).followed) {
        return Found{Found::NOT_SURE, {}, {}};
    }
    return Found{Found::IN_RUN, found->second, {}};
}

// A dotted name's first part is a type in scope, whose member types the rest name; or,
// where nothing in scope is named so, the name is a package's type ("java.util.List",
// "java.util.Map.Entry"), its longest package part first.
TypeModel::Found TypeModel::resolve_at(size_t file, int context, std::string_view written,
                                       int depth) const {
    if (depth > MAX_DEPTH) return Found{Found::NOT_SURE, {}, {}};
    const std::vector<std::string_view> parts = parts_of(written);
    Found found = resolve_simple(file, context, parts[0], depth);
    size_t next = 1;
    if (found.kind == Found::NOTHING && parts.size() > 1) {
        std::string qualified(parts[0]);
        for (next = 1; next < parts.size(); ++next) {
            qualified += "." + std::string(parts[next]);
            found = lookup(qualified);
            if (found.kind != Found::NOTHING) break;
        }
        ++next;
    }
    for (; next < parts.size() && found.kind == Found::IN_RUN; ++next) {
        found = member_type(found, parts[next], depth + 1);
    }
    if (next < parts.size() && found.kind == Found::JAVA_LANG) {
        found = member_type(found, parts[next], depth + 1);
    }
    return found;
}

// Java's order for a simple type name: the types in scope from the innermost out (each
// enclosing type itself, the types it declares and those it inherits), the file's own
// top-level types, its single imports (static ones too, which may import a member
// type), its package, its on-demand imports (static ones too), and java.lang.
TypeModel::Found TypeModel::resolve_simple(size_t file, int context, std::string_view name,
                                           int depth) const {
    const FileTypes* types = this->file(file);
    if (types == nullptr) return Found{Found::NOT_SURE, {}, {}};
    for (int at = context; at != -1; at = types->types[static_cast<size_t>(at)].enclosing) {
        const Found found = in_scope_of(TypeId{file, at}, name, depth);
        if (found.kind != Found::NOTHING) return found;
    }
    for (size_t i = 0; i < types->types.size(); ++i) {
        if (types->types[i].enclosing == -1 && types->types[i].name == name) {
            return Found{Found::IN_RUN, TypeId{file, static_cast<int>(i)}, {}};
        }
    }
    for (const auto* singles : {&types->single_imports, &types->static_single}) {
        for (const std::string& single : *singles) {
            if (last_part(single) != name) continue;
            const Found found = lookup(single);
            return found.kind == Found::NOTHING ? Found{Found::NOT_SURE, {}, {}} : found;
        }
    }
    const std::string own =
        types->package.empty() ? std::string(name) : types->package + "." + std::string(name);
    Found found = lookup(own);
    for (const auto* all : {&types->on_demand, &types->static_on_demand}) {
        for (size_t i = 0; found.kind == Found::NOTHING && i < all->size(); ++i) {
            found = lookup((*all)[i] + "." + std::string(name));
        }
    }
    if (found.kind == Found::NOTHING) found = lookup("java.lang." + std::string(name));
    if (found.kind == Found::NOTHING && !fixed_java_lang(name).empty()) {
        found = Found{Found::JAVA_LANG, {}, fixed_java_lang(name)};
    }
    return found;
}

// Within the braces of type `at`: the type itself, and the types it declares or
// inherits, by `name`. A local class (declared in a block) is in scope in that block
// alone, which the model does not follow: one of the name makes it not sure.
TypeModel::Found TypeModel::in_scope_of(TypeId at, std::string_view name, int depth) const {
    const DeclaredType* type = type_of(at);
    if (type == nullptr) return Found{Found::NOT_SURE, {}, {}};
    if (type->name == name) return Found{Found::IN_RUN, at, {}};
    const FileTypes& types = *file(at.file);
    for (size_t i = 0; i < types.types.size(); ++i) {
        const DeclaredType& inner = types.types[i];
        if (inner.enclosing != at.type || inner.name != name) continue;
        if (!inner.member) return Found{Found::NOT_SURE, {}, {}};
        return Found{Found::IN_RUN, TypeId{at.file, static_cast<int>(i)}, {}};
    }
    return inherited_type(at, name, depth);
}

// A member type by `name` of the type `owner` found, its own or one it inherits.
TypeModel::Found TypeModel::member_type(const Found& owner, std::string_view name,
                                        int depth) const {
    if (owner.kind == Found::JAVA_LANG) {
        // Enum alone of the three declares a member type.
        return owner.fixed == "Enum" && name == "EnumDesc" ? Found{Found::NOT_SURE, {}, {}}
                                                           : Found{};
    }
    if (owner.kind != Found::IN_RUN) return owner;
    const FileTypes& types = *file(owner.id.file);
    for (size_t i = 0; i < types.types.size(); ++i) {
        const DeclaredType& inner = types.types[i];
        if (inner.enclosing == owner.id.type && inner.member && inner.name == name) {
            return Found{Found::IN_RUN, TypeId{owner.id.file, static_cast<int>(i)}, {}};
        }
    }
    return inherited_type(owner.id, name, depth);
}

// A member type by `name` that type `at` inherits from its supertypes.
TypeModel::Found TypeModel::inherited_type(TypeId at, std::string_view name, int depth) const {
    if (depth > MAX_DEPTH) return Found{Found::NOT_SURE, {}, {}};
    for (const Found& supertype : supertypes_of(at, depth + 1)) {
        if (supertype.kind == Found::NOTHING || supertype.kind == Found::NOT_SURE) {
            return Found{Found::NOT_SURE, {}, {}};
        }
        const Found found = member_type(supertype, name, depth + 1);
        if (found.kind != Found::NOTHING) return found;
    }
    return Found{};
}

// The supertypes a type names, each resolved where its header stands: in the type
// that encloses it. An enum constant's body extends its enum.
std::vector<TypeModel::Found> TypeModel::find_supertypes(TypeId id, int depth) const {
    std::vector<Found> found;
    const DeclaredType* type = type_of(id);
    if (type == nullptr) return found;
    if (type->kind == TYPE_ENUM_CONSTANT) {
        found.push_back(Found{Found::IN_RUN, TypeId{id.file, type->enclosing}, {}});
        return found;
    }
    for (const std::string& written : type->supertypes) {
        found.push_back(resolve_at(id.file, type->enclosing, written, depth));
    }
    return found;
}

const TypeModel::SealedType* TypeModel::sealed(TypeId id) const {
    const auto file = sealed_.find(id.file);
    if (file == sealed_.end() || id.type < 0 ||
        static_cast<size_t>(id.type) >= file->second.types.size()) {
        return nullptr;
    }
    const SealedType& type = file->second.types[static_cast<size_t>(id.type)];
    return type.ready ? &type : nullptr;
}

std::vector<TypeModel::Found> TypeModel::supertypes_of(TypeId id, int depth) const {
    const SealedType* known = sealed(id);
    return known != nullptr ? known->supertypes : find_supertypes(id, depth);
}

// The supertypes of each type first, each as soon as found for those after it to
// read; then what each inherits from, and what stands in scope in each file.
void TypeModel::seal() {
    for (const auto& file : files_) sealed_[file.first].types.resize(file.second.types.size());
    for (auto& file : sealed_) {
        for (size_t i = 0; i < file.second.types.size(); ++i) {
            std::vector<Found> found = find_supertypes(TypeId{file.first, static_cast<int>(i)}, 0);
            file.second.types[i].supertypes = std::move(found);
            file.second.types[i].ready = true;
        }
    }
    for (auto& file : sealed_) {
        for (size_t i = 0; i < file.second.types.size(); ++i) {
            seal_ancestors(TypeId{file.first, static_cast<int>(i)});
        }
        seal_scope(file.first);
    }
    is_sealed_ = true;
}

void TypeModel::seal_ancestors(TypeId id) {
    SealedType& type = sealed_[id.file].types[static_cast<size_t>(id.type)];
    std::set<std::pair<size_t, int>> seen{{id.file, id.type}};
    std::vector<TypeId> ahead{id};
    for (size_t next = 0; next < ahead.size(); ++next) {
        const SealedType* at = sealed(ahead[next]);
        if (at == nullptr) continue;
        for (const Found& found : at->supertypes) {
            if (found.kind == Found::NOTHING || found.kind == Found::NOT_SURE) type.open = true;
            if (found.kind != Found::IN_RUN || !seen.emplace(found.id.file, found.id.type).second) {
                continue;
            }
            ahead.push_back(found.id);
            type.ancestors.push_back(found.id);
        }
    }
}

void TypeModel::seal_scope(size_t file) {
    SealedFile& sealed_file = sealed_[file];
    std::vector<std::string_view>& names = sealed_file.scope_names;
    for (size_t i = 0; i < sealed_file.types.size(); ++i) {
        const SealedType& type = sealed_file.types[i];
        sealed_file.open = sealed_file.open || type.open;
        names.push_back(files_[file].types[i].name);
        for (const TypeId ancestor : type.ancestors) {
            for (const DeclaredType& inner : files_[ancestor.file].types) {
                if (inner.member && inner.enclosing == ancestor.type) names.push_back(inner.name);
            }
        }
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
}

// Walks every supertype of type `id`, each once, nearest first, until `visit` returns
// true for one; `visit` takes the supertype found and the name written for it.
template <class Visit>
void TypeModel::each_supertype(TypeId id, Visit visit) const {
    std::set<std::pair<size_t, int>> seen{{id.file, id.type}};
    std::vector<TypeId> ahead{id};
    for (size_t next = 0; next < ahead.size(); ++next) {
        const DeclaredType* type = type_of(ahead[next]);
        const std::vector<Found> found = supertypes_of(ahead[next], 0);
        for (size_t i = 0; i < found.size(); ++i) {
            const std::string written = type->kind == TYPE_ENUM_CONSTANT
                                            ? qualified_name(found[i].id)
                                            : type->supertypes[i];
            if (visit(found[i], written)) return;
            if (found[i].kind == Found::IN_RUN &&
                seen.emplace(found[i].id.file, found[i].id.type).second) {
                ahead.push_back(found[i].id);
            }
        }
    }
}

Inheritance TypeModel::inherited(size_t file, int type, size_t own,
                                 const std::function<std::optional<int64_t>(size_t)>& names) const {
    Inheritance answer;
    each_supertype(TypeId{file, type}, [&](const Found& found, const std::string& written) {
        if (found.kind == Found::NOTHING || found.kind == Found::NOT_SURE) {
            answer = Inheritance{Inheritance::UNKNOWN, written, 0, 0};
            return true;
        }
        if (found.kind != Found::IN_RUN || found.id.file == own) return false;
        const std::optional<int64_t> line = names(found.id.file);
        if (!line) return false;
        answer = Inheritance{Inheritance::NAMED, qualified_name(found.id), found.id.file, *line};
        return true;
    });
    return answer;
}

// A variable of a name beginning in a capital: its file lists each it declares.
bool TypeModel::declares_variable(size_t file, const std::string& name) const {
    const FileTypes* types = this->file(file);
    if (types == nullptr) return true;
    for (const auto* names : {&types->variables, &types->enum_constants}) {
        if (std::binary_search(names->begin(), names->end(), name)) return true;
    }
    return false;
}

// Whether a supertype of type `id` is not held by the run, or is one whose file declares
// a variable of the name.
bool TypeModel::may_inherit_variable(TypeId id, const std::string& name) const {
    const SealedType* known = sealed(id);
    if (known == nullptr) return false;  // no type: no supertype
    return known->open ||
           std::any_of(known->ancestors.begin(), known->ancestors.end(),
                       [&](TypeId ancestor) { return declares_variable(ancestor.file, name); });
}

// Whether type `id` is `owner`, or a supertype of it is, or is not held by the run.
bool TypeModel::may_inherit_from(TypeId id, TypeId owner) const {
    if (id.file == owner.file && id.type == owner.type) return true;
    const SealedType* known = sealed(id);
    if (known == nullptr) return false;  // no type: no supertype
    return known->open ||
           std::any_of(known->ancestors.begin(), known->ancestors.end(),
                       [&](TypeId at) { return at.file == owner.file && at.type == owner.type; });
}

// Sealed, a name that no type in scope anywhere in the file has resolves everywhere in
// it as it does outside its types, and a file none of whose types inherits from a type
// the run does not hold can be asked once.
bool TypeModel::names_other_type(size_t file, std::string_view qualifier, TypeId owner) const {
    const FileTypes* types = this->file(file);
    const std::string first(parts_of(qualifier)[0]);
    if (types == nullptr || !is_type_like(first) || declares_variable(file, first)) {
        return false;
    }
    const Found named = resolve_at(file, -1, qualifier, 0);
    if (named.kind != Found::IN_RUN || may_inherit_from(named.id, owner)) return false;
    const auto sealed_file = sealed_.find(file);
    const bool once = is_sealed_ && sealed_file != sealed_.end();
    if (once && sealed_file->second.open) return false;
    const bool in_scope =
        !once || std::binary_search(sealed_file->second.scope_names.begin(),
                                    sealed_file->second.scope_names.end(), std::string_view(first));
    for (size_t i = 0; i < types->types.size(); ++i) {
        const TypeId at{file, static_cast<int>(i)};
        if (may_inherit_variable(at, first)) return false;
        if (!in_scope) continue;
        const Found here = resolve_at(file, at.type, qualifier, 0);
        if (here.kind != Found::IN_RUN || here.id.file != named.id.file ||
            here.id.type != named.id.type) {
            return false;
        }
    }
    return true;
}

bool TypeModel::may_reach_bare(size_t file, std::string_view name, TypeId owner) const {
    const FileTypes* types = this->file(file);
    if (types == nullptr) return true;
    // An import names its type in full; one the run does not hold may be a subtype.
    const auto may_import = [&](const std::string& type) {
        const Found found = lookup(type);
        return found.kind != Found::IN_RUN || may_inherit_from(found.id, owner);
    };
    for (const std::string& single : types->static_single) {
        if (last_part(single) != name) continue;
        if (may_import(single.substr(0, single.size() - name.size() - 1))) return true;
    }
    for (const std::string& all : types->static_on_demand) {
        if (may_import(all)) return true;
    }
    for (size_t i = 0; i < types->types.size(); ++i) {
        if (may_inherit_from(TypeId{file, static_cast<int>(i)}, owner)) return true;
    }
    return false;
}

Serialization TypeModel::serialization(size_t file, int type) const {
    Serialization answer;
    const DeclaredType* declared = type_of(TypeId{file, type});
    if (declared == nullptr || (declared->kind != TYPE_CLASS && declared->kind != TYPE_ANONYMOUS)) {
        return answer;
    }
    each_supertype(TypeId{file, type}, [&](const Found& found, const std::string& written) {
        const std::string_view last = last_part(written);
        const bool named_so = last == "Serializable" || last == "Externalizable";
        if (found.kind == Found::IN_RUN) {
            const std::string name = qualified_name(found.id);
            if (name != "java.io.Serializable" && name != "java.io.Externalizable") return false;
        } else if (found.kind == Found::JAVA_LANG) {
            return false;
        } else if (!named_so) {
            answer = Serialization{Serialization::MAY_BE, written};
            return true;
        }
        answer = Serialization{Serialization::SERIALIZABLE, written};
        return true;
    });
    return answer;
}

// "a.b.Outer.Inner" for a member or top-level type, the simple name for any other, and
// "java.lang.Object" and the like for the fixed types.
std::string TypeModel::qualified_name(TypeId id) const {
    const DeclaredType* type = type_of(id);
    if (type == nullptr) return std::string();
    std::vector<const std::string*> names{&type->name};
    const DeclaredType* outer = type;
    while (outer->member && outer->enclosing != -1) {
        outer = type_of(TypeId{id.file, outer->enclosing});
        names.push_back(&outer->name);
    }
    std::string name = outer->enclosing == -1 ? file(id.file)->package : std::string();
    for (auto at = names.rbegin(); at != names.rend(); ++at) {
        if (!name.empty()) name += '.';
        name += **at;
    }
    return name;
}

}  // namespace tovrin
