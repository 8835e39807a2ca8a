#include "model/type_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inliner/type_track.h"

namespace tovrin {
namespace {

// A run of Java files, the first the one asked about, and the type of it asked about
// by its name (or, for an anonymous class, "new T").
struct Run {
    std::vector<std::string> files;
    std::string type;
};

TypeModel model_of(const Run& run) {
    TypeModel model;
    for (size_t i = 0; i < run.files.size(); ++i) model.add(i, read_types(run.files[i].c_str()));
    return model;
}

int type_index(const TypeModel& model, const std::string& name) {
    const FileTypes& types = *model.file(0);
    for (size_t i = 0; i < types.types.size(); ++i) {
        const DeclaredType& type = types.types[i];
        const std::string words = !type.name.empty() || type.supertypes.empty()
                                      ? type.name
                                      : "new " + type.supertypes.front();
        if (words == name) return static_cast<int>(i);
    }
    ADD_FAILURE() << "no type " << name;
    return -1;
}

// What a type inherits that may be named N: every file but the first names N where it
// holds "N" as a word.
std::string inherited_words(const Run& run) {
    const TypeModel model = model_of(run);
    const Inheritance inherited = model.inherited(
        0, type_index(model, run.type), 0, [&](size_t file) -> std::optional<int64_t> {
            if (run.files[file].find(" N") == std::string::npos) return std::nullopt;
            return 1;
        });
    switch (inherited.kind) {
        case Inheritance::NONE: return "none";
        case Inheritance::NAMED:
            return "named " + inherited.type + " " + std::to_string(inherited.file);
        case Inheritance::UNKNOWN: return "unknown " + inherited.type;
    }
    return "";
}

struct InheritedCase {
    const char* what;
    Run run;
    const char* expected;
};

const InheritedCase INHERITED_CASES[] = {
    {"a supertype of the package that names the name",
     {{"package p; class A { static class B extends P {} }", "package p; class P { int N; }"}, "B"},
     "named p.P 1"},
    {"a supertype of the package that does not",
     {{"package p; class A { static class B extends P {} }", "package p; class P { int M; }"}, "B"},
     "none"},
    {"a supertype the run does not hold",
     {{"package p; class A { static class B extends javax.swing.JPanel {} }"}, "B"},
     "unknown javax.swing.JPanel"},
    {"a single-type import of a type the run does not hold",
     {{"package p; import q.Gone; class A { class B extends Gone {} }"}, "B"},
     "unknown Gone"},
    {"the supertype of a supertype, by a single-type import",
     {{"package p; class A { class B extends P {} }", "package p; import q.Q; class P extends Q {}",
       "package q; public class Q { public int N; }"},
      "B"},
     "named q.Q 2"},
    {"an on-demand import of a package of the run",
     {{"package p; import q.*; class A { class B extends Q {} }",
       "package q; public class Q { public int N; }"},
      "B"},
     "named q.Q 1"},
    {"a member type of a type of the run, named through it",
     {{"package p; import q.Map; class A { class B implements Map.Entry {} }",
       "package q; public interface Map { interface Entry { int N = 1; } }"},
      "B"},
     "named q.Map.Entry 1"},
    {"a member type by a static import",
     {{"package p; import static q.Flow.Sub; class A { class B implements Sub {} }",
       "package q; public class Flow { public interface Sub { int N = 1; } }"},
      "B"},
     "named q.Flow.Sub 1"},
    {"a static import of a type the run does not hold",
     {{"package p; import static q.Gone.Sub; class A { class B implements Sub {} }",
       "package p; interface Sub {}"},
      "B"},
     "unknown Sub"},
    {"a package's type named in full",
     {{"package p; class A { class B extends q.Q {} }", "package q; public class Q { int N; }"},
      "B"},
     "named q.Q 1"},
    {"a nested type of its own file, which its declarations tell of",
     {{"package p; class A { static class B extends C {} static class C { int N; } }"}, "B"},
     "none"},
    {"a supertype whose file was not followed, nor its package",
     {{"package p; class A { class B extends P {} }", "package p; class P { } }"}, "B"},
     "unknown P"},
    {"a type missing from a package one of whose files was not followed",
     {{"package p; class A { class B extends Q {} }", "package p; class P { } }",
       "package java.lang; public class Q {}"},
      "B"},
     "unknown Q"},
    {"two types of one name in the run: not sure which",
     {{"package p; class A { class B extends P {} }", "package p; class P {}",
       "package p; class P {}"},
      "B"},
     "unknown P"},
    {"a local class of the name: its scope is not followed",
     {{"package p; class A { void f() { class P {} } class B extends P {} }",
       "package p; class P {}"},
      "B"},
     "unknown P"},
    {"the bound of a type parameter is no supertype",
     {{"package p; class A { class B<T extends P> extends Object {} }",
       "package p; class P { int N; }"},
      "B"},
     "none"},
    {"an anonymous class",
     {{"package p; class A { Object o = new P() { }; }", "package p; class P { int N; }"}, "new P"},
     "named p.P 1"},
    {"an enum constant's body extends its enum, and what the enum implements",
     {{"package p; enum E implements I { K { void f() {} } }",
       "package p; interface I { int N = 1; }"},
      "E"},
     "named p.I 1"},
    {"java.lang.Object, written or not", {{"class A { class B extends Object {} }"}, "B"}, "none"},
    {"a type of java.lang held by the run",
     {{"package p; class A { class B extends Thread {} }",
       "package java.lang; public class Thread { int N; }"},
      "B"},
     "named java.lang.Thread 1"},
    {"supertypes that name each other end",
     {{"package p; class A { class B extends C {} class C extends B {} }"}, "B"},
     "none"},
};

TEST(TypeModel, InheritedTable) {
    for (const InheritedCase& c : INHERITED_CASES) {
        EXPECT_EQ(inherited_words(c.run), c.expected) << c.what;
    }
}

struct SerializationCase {
    const char* what;
    Run run;
    const char* expected;
};

const SerializationCase SERIALIZATION_CASES[] = {
    {"implements java.io.Serializable",
     {{"import java.io.Serializable; class A implements Serializable {}"}, "A"},
     "serializable Serializable"},
    {"through a supertype of the run",
     {{"package p; class A extends P {}", "package p; class P implements java.io.Serializable {}"},
      "A"},
     "serializable java.io.Serializable"},
    {"java.io.Serializable held by the run",
     {{"package p; class A implements java.io.Serializable {}",
       "package java.io; public interface Serializable {}"},
      "A"},
     "serializable java.io.Serializable"},
    {"a type of the run named Serializable, not java.io's",
     {{"package p; class A implements Serializable {}", "package p; interface Serializable {}"},
      "A"},
     "not"},
    {"a supertype the run does not hold",
     {{"class A extends Exception {}"}, "A"},
     "may be Exception"},
    {"no supertype", {{"class A {}"}, "A"}, "not"},
    {"a supertype of the run that is not",
     {{"package p; class A extends P {}", "package p; class P {}"}, "A"},
     "not"},
    {"an enum, whose form is its constants' names",
     {{"enum A implements java.io.Serializable { K }"}, "A"},
     "not"},
    {"a record, whose form is its components",
     {{"record A(int x) implements java.io.Serializable {}"}, "A"},
     "not"},
    {"an interface", {{"interface A extends java.io.Serializable {}"}, "A"}, "not"},
};

TEST(TypeModel, SerializationTable) {
    for (const SerializationCase& c : SERIALIZATION_CASES) {
        const TypeModel model = model_of(c.run);
        const Serialization form = model.serialization(0, type_index(model, c.run.type));
        const std::string words = form.kind == Serialization::NOT_SERIALIZABLE ? "not"
                                  : form.kind == Serialization::SERIALIZABLE
                                      ? "serializable " + form.type
                                      : "may be " + form.type;
        EXPECT_EQ(words, c.expected) << c.what;
    }
}

// The reading of a file's types: its package, imports, and each type's supertypes.
TEST(TypeModel, ReadsHeaders) {
    const FileTypes types = read_types(
        "package a . b;\nimport static x.Y.Z;\nimport c.D;\nimport e.*;\nimport static f.G.*;\n"
        "@Ann(1) public class A<K extends Comparable<K>, V> extends B<K> implements C, D.E<V> {\n"
        "  static class F implements G permits H {}\n"
        "  private static final long serialVersionUID = 1L;\n"
        "  void f() { class L extends M {} Object o = new N<>(1) { }; }\n"
        "}\n");
    EXPECT_EQ(types.package, "a.b");
    EXPECT_EQ(types.single_imports, std::vector<std::string>{"c.D"});
    EXPECT_EQ(types.on_demand, std::vector<std::string>{"e"});
    EXPECT_EQ(types.static_single, std::vector<std::string>{"x.Y.Z"});
    EXPECT_EQ(types.static_on_demand, std::vector<std::string>{"f.G"});
    ASSERT_EQ(types.types.size(), 4u);
    EXPECT_EQ(types.types[0].supertypes, (std::vector<std::string>{"B", "C", "D.E"}));
    EXPECT_TRUE(types.types[0].declares_serial_uid);
    EXPECT_EQ(types.types[1].supertypes, std::vector<std::string>{"G"});
    EXPECT_TRUE(types.types[1].member);
    EXPECT_FALSE(types.types[1].declares_serial_uid);
    EXPECT_EQ(types.types[2].name, "L");
    EXPECT_FALSE(types.types[2].member);
    EXPECT_EQ(types.types[2].enclosing, 0);
    EXPECT_EQ(types.types[3].kind, TYPE_ANONYMOUS);
    EXPECT_EQ(types.types[3].supertypes, std::vector<std::string>{"N"});
}

}  // namespace
}  // namespace tovrin
