// The types of one run, as their declarations tell: each file's package, imports and
// type declarations; what a type's name written in a file means by Java's rules; and
// what a type inherits from its supertypes, as far as the run holds them. Memory only.
//
// A type the run does not hold (the JDK's, a library's, one of a file that could not be
// read) may declare anything, and every question it stands in is answered "unknown".
// Three of java.lang's are known exactly, because Java's definition fixes what they
// declare for subtypes: Object, Enum and Record declare no field a subtype inherits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tovrin {

enum TypeKind {
    TYPE_CLASS,
    TYPE_INTERFACE,  // an annotation type too
    TYPE_ENUM,
    TYPE_RECORD,
    TYPE_ANONYMOUS,      // "new T(...) { ... }"
    TYPE_ENUM_CONSTANT,  // the body of an enum constant, whose class extends the enum
};

// Whether a name is written as Java's types are: a capital first, and a small letter
// after it ("Byte", not "MAX_VALUE" or "x"). A question that turns on a name not so
// written is answered "not sure".
inline bool is_type_like(std::string_view name) {
    if (name.empty() || name[0] < 'A' || name[0] > 'Z') return false;
    for (const char c : name) {
        if (c >= 'a' && c <= 'z') return true;
    }
    return false;
}

// A type a file declares.
struct DeclaredType {
    std::string name;  // empty for an anonymous class and an enum constant's body
    TypeKind kind = TYPE_CLASS;
    // The type whose braces hold it, directly or in a block (-1 at the top of the file),
    // and whether directly: a member type, named from outside as Outer.Name.
    int enclosing = -1;
    bool member = false;
    // The types it extends and implements, as written, type arguments left out ("T"
    // for "new T<>() {"); empty where it names none.
    std::vector<std::string> supertypes;
    bool declares_serial_uid = false;  // a "serialVersionUID" stands directly in its body
    int64_t line = 0;                  // the line its body opens on
};

// What a file's text tells of its types.
struct FileTypes {
    std::string package;                      // empty in the unnamed package
    std::vector<std::string> single_imports;  // "a.b.C" of "import a.b.C;"
    std::vector<std::string> on_demand;       // "a.b" of "import a.b.*;"
    // "a.B.C" of "import static a.B.C;" and "a.B" of "import static a.B.*;", which may
    // import member types.
    std::vector<std::string> static_single;
    std::vector<std::string> static_on_demand;
    std::vector<DeclaredType> types;          // in the order their bodies open
    std::vector<std::string> enum_constants;  // of every enum it declares
    // Whether its text was followed as javac reads it: every brace balanced, and no
    // unicode escape that changes its tokens. Where not, its types may be others than
    // those read, and every question they stand in is answered "not sure".
    bool followed = true;
    // The variables it declares (fields, parameters, locals, after their type) named as
    // types are (is_type_like()); each once.
    std::vector<std::string> variables;
};

// A type of the run: a file's index and the type's index among that file's types.
struct TypeId {
    size_t file = 0;
    int type = -1;
};

// What a type inherits that may take a name.
struct Inheritance {
    enum Kind {
        NONE,     // no supertype declares the name
        NAMED,    // a supertype's file names it in code: `type` is that supertype
        UNKNOWN,  // a supertype is not held by the run: `type` is it, as written
    };
    Kind kind = NONE;
    std::string type;
    size_t file = 0;  // NAMED: the file that names it, and the line
    int64_t line = 0;
};

// Whether a class's objects may be serialized by Java's default form.
struct Serialization {
    enum Kind {
        NOT_SERIALIZABLE,
        SERIALIZABLE,  // a supertype is java.io.Serializable or Externalizable: `type`
        MAY_BE,        // a supertype is not held by the run: `type` is it, as written
    };
    Kind kind = NOT_SERIALIZABLE;
    std::string type;
};

class TypeModel {
public:
    // Takes the types of file `file`. Files may come in any order, each once.
    void add(size_t file, FileTypes types);
    // Resolves once, after the last add(), what every type extends and implements and
    // all it inherits from, which the questions below then read instead of resolving
    // again. Unsealed, they resolve each time.
    void seal();
    const FileTypes* file(size_t file) const;
    // A file of the run whose enums declare a constant of this name, or none.
    std::optional<size_t> enum_constant(const std::string& name) const;

    // Whether a field that type `type` of file `file` inherits may be named so: where
    // `names(f)` gives the line of a file f's code that names it (or none), a supertype
    // in the run may declare it if its file names it. The file `own` (that of the name's
    // constant) is not asked: its other declarations of the name are known otherwise.
    Inheritance inherited(size_t file, int type, size_t own,
                          const std::function<std::optional<int64_t>(size_t)>& names) const;

    // Whether `qualifier` (the part of "Q.N" before its last dot), anywhere in file
    // `file`, names with certainty a type of the run whose field N cannot be one that
    // type `owner` declares: at every place of the file the qualifier names that one
    // type, which is not `owner` and inherits from no type that is or may be; and no
    // variable the file declares or any of its types may inherit is named like its
    // first part, which would take the name first.
    bool names_other_type(size_t file, std::string_view qualifier, TypeId owner) const;

    // Whether the bare name `name` in file `file` may mean a field that type `owner`
    // (of another file) declares: through a static import of it from a type that is or
    // may be `owner` or inherit from it, or inside a type of the file that may inherit
    // from it. A name can reach another file's field in no other way.
    bool may_reach_bare(size_t file, std::string_view name, TypeId owner) const;

    // Whether type `type` of file `file` is a class whose default serialized form its
    // fields are part of: enums, records and interfaces have none.
    Serialization serialization(size_t file, int type) const;

private:
    // What a name found as a type is: a type of the run, one of the fixed types of
    // java.lang (`fixed` its name), one the run cannot be sure of, or nothing the run
    // holds.
    struct Found {
        enum Kind { NOTHING, IN_RUN, JAVA_LANG, NOT_SURE };
        Kind kind = NOTHING;
        TypeId id;
        std::string_view fixed;
    };

    const DeclaredType* type_of(TypeId id) const;
    Found lookup(const std::string& qualified) const;
    Found resolve_at(size_t file, int context, std::string_view written, int depth) const;
    Found resolve_simple(size_t file, int context, std::string_view name, int depth) const;
    Found in_scope_of(TypeId at, std::string_view name, int depth) const;
    Found member_type(const Found& owner, std::string_view name, int depth) const;
    Found inherited_type(TypeId at, std::string_view name, int depth) const;
    // What seal() holds of each type: its supertypes found, every type it inherits
    // from in the run, and whether one it inherits from is not held by the run; of each
    // file, whether a type of it is so, and the names of the types that stand in scope
    // somewhere in it (its own and the member types they inherit).
    struct SealedType {
        std::vector<Found> supertypes;
        std::vector<TypeId> ancestors;
        bool open = false;
        bool ready = false;  // its supertypes are found
    };
    struct SealedFile {
        std::vector<SealedType> types;
        bool open = false;
        std::vector<std::string_view> scope_names;  // views of the names files_ holds
    };
    const SealedType* sealed(TypeId id) const;
    std::vector<Found> find_supertypes(TypeId id, int depth) const;
    std::vector<Found> supertypes_of(TypeId id, int depth) const;
    void seal_ancestors(TypeId id);
    void seal_scope(size_t file);
    template <class Visit>
    void each_supertype(TypeId id, Visit visit) const;
    std::string qualified_name(TypeId id) const;
    bool declares_variable(size_t file, const std::string& name) const;
    bool may_inherit_variable(TypeId id, const std::string& name) const;
    bool may_inherit_from(TypeId id, TypeId owner) const;

    std::unordered_map<size_t, FileTypes> files_;
    // The qualified name of each member and top-level type of the run ("a.b.C.D"); a
    // name two types share is held with no type (-1), which resolves to none.
    std::unordered_map<std::string, TypeId> qualified_;
    // For each name of an enum constant of the run, the first file (by index) that
    // declares one.
    std::unordered_map<std::string, size_t> enum_constants_;
    std::unordered_map<size_t, SealedFile> sealed_;
    // The packages of the files not followed, whose types may be others than read.
    std::vector<std::string> unsure_packages_;
    bool is_sealed_ = false;
};

}  // namespace tovrin
