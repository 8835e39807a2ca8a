#!/usr/bin/env python3
"""A seeded differential generator of small Java programs, for tovrin-tree.

From each seed it makes one small program of a few files in its own package, whose
main prints what it computes. The program is made of shapes drawn at random: the
places where a rewrite that goes by names can take one declaration for another (a
supertype in another file, or of the JDK, that declares a field of the constant's
name; a local, a lambda's parameter, a label, an enum constant, a type or a method
of that name; a name spelled with unicode escapes; a class whose serialVersionUID is
computed from its fields, or whose fields reflection lists) and their neighbours, in
which inlining is right. Names come from a small pool, so that they clash across the
shapes and files of one program.

Each program is compiled and run as it is; then a copy is rewritten by
`tovrin-tree --no-project -i` (the default mode) and another by
`tovrin-tree --no-project --closed-world -i`, and each copy is compiled and run. Each
program and mode is then
  HOLDS       it prints the same,
  NO_COMPILE  javac fails on the rewritten program,
  DIFFERS     it prints something else (an exception thrown counts as printed),
  TOOL_STATUS tovrin-tree ended with a status other than 0,
and every class but HOLDS is a failure. A program that fails before any rewrite is a
fault of this generator (GENERATOR), and fails the run too. For the private
constants whose inlining the program would not notice, it also counts how many were
inlined (recall); that count fails nothing.

The work is batched: a batch's programs are compiled in one javac call for each of
the three sides, and run in one JVM each by a runner that captures each main's
System.out apart. A program that javac refuses is taken out of the batch by the paths
in javac's errors, and the others are compiled again without it.

Usage: program_generator.py --tree TOVRIN_TREE [--seed S] [--count N] [--batch B]
                            [--jobs J] [--keep DIR] [--only SHAPE,...] [--show SEED]
Exit 0 when every program holds in both modes, 1 when one fails, 2 on a usage
error, 77 when javac or java is missing.
"""

import argparse
import collections
import concurrent.futures
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

# Names are drawn from here, so that one program's shapes and files clash. Some are
# fields of JDK types: WIDTH and HEIGHT of ImageObserver, CENTER and TOP of
# SwingConstants, MAX_PRIORITY of Thread.
POOL = ["N", "M", "Q", "SIZE", "MAX", "WIDTH", "HEIGHT", "CENTER", "TOP",
        "MAX_PRIORITY", "retries"]
MODIFIERS = ["private ", "private ", "", "public ", "protected "]
MODES = [("default", []), ("closed-world", ["--closed-world"])]
CLASSES = ["HOLDS", "NO_COMPILE", "DIFFERS", "TOOL_STATUS"]


class Constant:
    """A constant declaration the program makes: the file that holds it, its exact
    text (gone from the file once inlined), and whether inlining it is right."""

    def __init__(self, cls, text, private, right, shape):
        self.cls = cls
        self.text = text
        self.private = private
        self.right = right
        self.shape = shape


class Program:
    """One program being made: its files, its main's calls and its constants."""

    def __init__(self, seed, only=None):
        self.seed = seed
        self.pkg = "g%d" % seed
        self.rng = random.Random(seed)
        self.files = {}        # class name -> text
        self.shape_of = {}     # class name -> shape label, for the evidence
        self.calls = []
        self.constants = []
        self.shapes = []
        self.counter = 0
        self.used_values = set()
        self.only = only

    def fresh(self, prefix):
        self.counter += 1
        return "%s%d" % (prefix, self.counter)

    def value(self, low=10, high=99):
        """A value no other declaration of the program has, so that taking one
        declaration for another shows in what the program prints."""
        while True:
            v = self.rng.randint(low, high)
            if v not in self.used_values:
                self.used_values.add(v)
                return v

    def name(self, avoid=()):
        return self.rng.choice([n for n in POOL if n not in avoid])

    def add_file(self, cls, text, shape, imports=""):
        self.files[cls] = "package %s;\n\n%s%s" % (self.pkg, imports, text)
        self.shape_of[cls] = shape

    def constant(self, host, name, shape, right, mods=None, value=None, spelled=None):
        """The declaration line of a static final int constant of HOST, recorded."""
        if mods is None:
            mods = self.rng.choice(MODIFIERS)
        if value is None:
            value = self.value()
        text = "%sstatic final int %s = %d;" % (mods, spelled or name, value)
        self.constants.append(Constant(host, text, "private" in mods, right, shape))
        return "    " + text + "\n"

    def run_class(self, host, shape, header, members, body, imports=""):
        """A top-level class HOST that main calls as HOST.show(), printing each of
        BODY's (label, expression) pairs on a line of its own."""
        lines = "".join('        System.out.println("%s %s: " + (%s));\n' % (host, label, expr)
                        for label, expr in body)
        text = "%s {\n%s    static void show() {\n%s    }\n}\n" % (header, members, lines)
        self.add_file(host, text, shape, imports)
        self.calls.append("%s.show();" % host)
        self.shapes.append(shape)

    def main(self):
        calls = "".join("        %s\n" % c for c in self.calls)
        self.add_file("Main", "public class Main {\n    public static void main(String[] args) {\n"
                      "%s    }\n}\n" % calls, "main")


# Supertype fields: (declaration, whether a subclass sees it by its simple name).
CLASS_FIELDS = [
    ("static int {K} = {w};", True),
    ("int {K} = {w};", True),
    ("final int {K} = {w};", True),
    ("static final int {K} = {w};", True),
    ("protected static final int {K} = {w};", True),
    ("public int {K} = {w};", True),
    ("long {K} = {w}L;", True),
    ("static final long {K} = {w}L;", True),
    ("int {Q} = 1, {K} = {w};", True),
    ("static final int {Q} = 1, {K} = {w};", True),
    ("static final int {K} = -{w};", True),
    ("static final int {K} = 3 + {w};", True),
    ("private int {K} = {w};", False),
    ("private static final int {K} = {w};", False),
    ("int {Q} = {w};", False),
    ("", False),
]
INTERFACE_FIELDS = [
    ("int {K} = {w};", True),
    ("public static final int {K} = {w};", True),
    ("int {Q} = 1, {K} = {w};", True),
    ("long {K} = {w};", True),
    ("int {K} = -{w};", True),
    ("int {K} = 3 + {w};", True),
    ("int {Q} = {w};", False),
    ("", False),
]


def use_sites(p, host, sup, keyword, name, methods=""):
    """A class that extends or implements SUP and reads NAME, in one of the forms a
    program nests it: the form, its members for HOST and the expression that reads it."""
    get = "long get() { return %s; }%s" % (name, methods)
    form = p.rng.choice(["static nested", "inner", "anonymous", "local", "nested in it",
                         "lambda in anonymous", "through a nested middle"])
    inner = p.fresh("In")
    if form == "static nested":
        return form, "    static class %s %s %s { %s }\n" % (inner, keyword, sup, get), \
            "new %s().get()" % inner
    if form == "inner":
        return form, "    class %s %s %s { %s }\n" % (inner, keyword, sup, get), \
            "new %s().new %s().get()" % (host, inner)
    if form == "anonymous":
        return form, "", "new %s() { %s }.get()" % (sup, get)
    if form == "nested in it":
        # The use is in an inner class that extends nothing, inside one that extends
        # SUP: the name is looked up in the members of that one before the host's.
        return form, "    static class %s %s %s {%s\n        class B { long get() { return %s; }" \
            " }\n    }\n" % (inner, keyword, sup, methods, name), \
            "new %s().new B().get()" % inner
    if form == "lambda in anonymous":
        return form, "", "new %s() { long get() { java.util.function.LongSupplier s = () -> %s; " \
            "return s.getAsLong(); }%s }.get()" % (sup, name, methods)
    if form == "through a nested middle":
        return form, "    static abstract class Mid%s %s %s {%s }\n    static class %s extends" \
            " Mid%s { long get() { return %s; } }\n" % (inner, keyword, sup, methods, inner,
                                                          inner, name), "new %s().get()" % inner
    return form, "    static long local%s() { class %s %s %s { %s } return new %s().get(); }\n" % (
        inner, inner, keyword, sup, get, inner), "local%s()" % inner


def shape_super_field(p):
    """A nested, inner, anonymous or local class that extends or implements a type of
    another file, which may declare a field of the constant's name (then the name
    means that field there) or not (then inlining is right)."""
    name = p.name()
    other = p.name(avoid=(name,))
    interface = p.rng.random() < 0.4
    fields = INTERFACE_FIELDS if interface else CLASS_FIELDS
    field, seen = p.rng.choice(fields)
    field = field.format(K=name, Q=other, w=p.value(100, 199))
    sup = p.fresh("Sup")
    kind = "interface" if interface else p.rng.choice(["class", "abstract class"])
    deeper = p.rng.random() < 0.25
    if deeper:
        # The field two supertypes up, in a third file.
        top = p.fresh("Top")
        p.add_file(top, "%s %s {\n    %s\n}\n" % (kind, top, field), "super_field")
        relation = "extends"
        p.add_file(sup, "%s %s %s %s {\n}\n" % (kind, sup, relation, top), "super_field")
    else:
        p.add_file(sup, "%s %s {\n    %s\n}\n" % (kind, sup, field), "super_field")
    keyword = "implements" if interface else "extends"
    host = p.fresh("H")
    form, members, expr = use_sites(p, host, sup, keyword, name)
    label = "super_field %s | %s%s: %s" % (
        "declares" if seen else "lacks", form, " (two up)" if deeper else "",
        field or "no field")
    header = "class %s" % host
    if p.rng.random() < 0.3:
        # The host extends the supertype too: its own declaration hides the field there.
        header += " %s %s" % (keyword, sup)
        label += ", host %s it" % keyword
    decl = p.constant(host, name, label, right=not seen)
    p.run_class(host, label, header, decl + members, [("own", name), ("nested", expr)])


JDK_WITH = [
    ("java.awt.image.ImageObserver", True, ["WIDTH", "HEIGHT", "ERROR", "ABORT", "ALLBITS"],
     " public boolean imageUpdate(java.awt.Image i, int f, int x, int y, int w, int h)"
     " { return false; }"),
    ("javax.swing.SwingConstants", True, ["CENTER", "TOP", "LEFT", "BOTTOM", "RIGHT"], ""),
    ("java.awt.Transparency", True, ["OPAQUE", "BITMASK", "TRANSLUCENT"],
     " public int getTransparency() { return 0; }"),
    ("Thread", False, ["MAX_PRIORITY", "MIN_PRIORITY", "NORM_PRIORITY"], ""),
]
JDK_WITHOUT = [
    ("Runnable", True, " public void run() {}"),
    ("java.util.function.IntSupplier", True, " public int getAsInt() { return 0; }"),
    ("java.util.ArrayList<String>", False, ""),
    ("Object", False, ""),
]
JDK_NAMES = {n for _, _, names, _ in JDK_WITH for n in names}


def shape_jdk_super(p):
    """A class that extends or implements a JDK type with a field of the constant's
    name (ImageObserver's WIDTH, SwingConstants' CENTER, Thread's MAX_PRIORITY), or
    one without it; or the constant's own class implementing such a type, where its
    own declaration hides the inherited field."""
    host = p.fresh("H")
    if p.rng.random() < 0.6:
        sup, interface, names, methods = p.rng.choice(JDK_WITH)
        name = p.rng.choice(names)
        has = True
    else:
        sup, interface, methods = p.rng.choice(JDK_WITHOUT)
        name = p.name(avoid=JDK_NAMES)
        has = False
    keyword = "implements" if interface else "extends"
    if p.rng.random() < 0.25:
        # The constant's own class implements the type: its own field hides the JDK's.
        label = "jdk_super host %s | %s %s" % (keyword, sup, name)
        decl = p.constant(host, name, label, right=True)
        p.run_class(host, label, "class %s %s %s" % (host, keyword, sup),
                    decl + ("   %s\n" % methods if methods else ""),
                    [("own", name), ("instance", "new %s().hashCode() * 0 + %s" % (host, name))])
        return
    form, members, expr = use_sites(p, host, sup, keyword, name, methods)
    label = "jdk_super %s | %s %s %s" % ("declares" if has else "lacks", form, sup, name)
    decl = p.constant(host, name, label, right=not has)
    p.run_class(host, label, "class %s" % host, decl + members,
                [("own", name), ("nested", expr)])


def neighbour_variant(index, host, name, other, w, n):
    """The INDEXth of the declarations and uses of NAME that are not the constant, as
    (label, members of HOST, expression, other files as {class: text}); N makes the
    names of its methods and classes its own. Without INDEX, how many there are. In a
    method's body, @K stands for NAME and @w for W."""
    sup, enum, oth = "Sup" + n, "E" + n, "O" + n
    call = "m%s()" % n

    def method(body, parameters=""):
        body = body.replace("@K", name).replace("@w", str(w))
        return "    static long m%s(%s) { %s }\n" % (n, parameters, body)

    operator = "java.util.function.IntUnaryOperator f = "
    binary = "java.util.function.IntBinaryOperator f = "
    variants = [
        ("local declarators", method("int q = 1, @K = @w; return q + @K;"), call, {}),
        ("local array", method("int @K[] = {@w}; return @K[0];"), call, {}),
        ("untyped lambda", method(operator + "@K -> @K + 2; return f.applyAsInt(@w);"),
         call, {}),
        ("parenthesized lambda", method(operator + "(@K) -> @K * 3; return f.applyAsInt(@w);"),
         call, {}),
        ("typed lambda", method(operator + "(int @K) -> @K - 1; return f.applyAsInt(@w);"),
         call, {}),
        ("two-parameter lambda",
         method(binary + "(a, @K) -> a * 100 + @K; return f.applyAsInt(@w, 4);"), call, {}),
        ("typed two-parameter lambda",
         method(binary + "(int a, int @K) -> a - @K; return f.applyAsInt(@w, 3);"), call, {}),
        ("label", method("long r = 0; @K: for (int i = 0; ; i++) { r += i; if (i < %d) "
                         "continue @K; break @K; } return r;" % (w % 7)), call, {}),
        ("pattern", method("Object o = Integer.valueOf(@w); if (o instanceof Integer @K) "
                           "return @K; return -1;"), call, {}),
        ("type parameter", "    static <%s> %s id%s(%s x) { return x; }\n" % (name, name, n, name),
         "id%s(%d)" % (n, w), {}),
        ("generic class", "    static class B%s<%s extends Number> { %s v; B%s(%s v) { this.v ="
         " v; } long get() { return v.longValue(); } }\n" % (n, name, name, n, name),
         "new B%s<Integer>(%d).get()" % (n, w), {}),
        ("nested class", "    static class %s { int v = %d; }\n" % (name, w),
         "new %s().v" % name, {}),
        ("enum same file", "    enum %s { %s, %s }\n" % (enum, name, other)
         + method("switch (e) { case @K: return @w; default: return 0; }", enum + " e"),
         "m%s(%s.%s) + m%s(%s.values()[1])" % (n, enum, name, n, enum), {}),
        ("enum other file", method("switch (e) { case @K: return @w; default: return 1; }",
                                   enum + " e"),
         "m%s(%s.%s) + %s.values().length" % (n, enum, name, enum),
         {enum: "enum %s { %s, %s }\n" % (enum, other, name)}),
        ("own method", "    static int %s() { return %d; }\n" % (name, w), "%s()" % name, {}),
        ("inherited method", "    static class Ih%s extends %s { long get() { return %s() * 1000"
         " + %s; } }\n" % (n, sup, name, name), "new Ih%s().get()" % n,
         {sup: "class %s {\n    int %s() { return %d; }\n}\n" % (sup, name, w)}),
        ("other object's field", "", "new %s().%s" % (oth, name),
         {oth: "class %s {\n    int %s = %d;\n}\n" % (oth, name, w)}),
        ("through this", "    long t%s() { return this.%s; }\n" % (n, name),
         "new %s().t%s()" % (host, n), {}),
        ("inner field through this", "    class It%s { int %s = %d; long g() { return this.%s"
         " * 1000 + %s; } }\n" % (n, name, w, name, name),
         "new %s().new It%s().g()" % (host, n), {}),
        ("nested field", "    static class F%s { static int %s = %d; static long g() { return"
         " %s; } }\n" % (n, name, w, name), "F%s.g()" % n, {}),
        ("shadowing local", method("int @K = @w; return @K;"), call, {}),
        ("shadowing parameter", method("return @K + 1;", "int " + name),
         "m%s(%d)" % (n, w), {}),
        ("loop variable", method("long s = 0; for (int @K = 0; @K < 3; @K++) s += @K;"
                                 " return s;"), call, {}),
        ("record component", "    record R%s(int %s) { long get() { return %s * 2; } }\n"
         % (n, name, name), "new R%s(%d).get()" % (n, w), {}),
        ("arrow switch", "    enum A%s { %s, %s }\n" % (n, other, name)
         + method("return switch (e) { case @K -> @w; default -> 0; };", "A%s e" % n),
         "m%s(A%s.values()[1])" % (n, n), {}),
        ("catch parameter", method("try { throw new IllegalStateException(\"@w\"); } catch ("
                                   "IllegalStateException @K) { return @K.getMessage()"
                                   ".length(); }"), call, {}),
        ("var local", method("var @K = @w; return @K;"), call, {}),
        ("enhanced for", method("long s = 0; for (int @K : new int[] {@w, 1}) s += @K;"
                                " return s;"), call, {}),
        ("assigned local", method("int @K; @K = @w; return @K;"), call, {}),
    ]
    return variants[index] if index is not None else len(variants)


def shape_neighbours(p):
    """The constant used in its own class next to declarations of the same name that
    the rewrite must leave alone: locals, arrays, lambda parameters, a label, a
    pattern, type parameters, a nested class, an enum constant, methods, other
    objects' fields, shadowing."""
    name = p.name()
    host = p.fresh("H")
    total = neighbour_variant(None, host, name, "", 0, "")
    chosen = [neighbour_variant(i, host, name, p.name(avoid=(name,)), p.value(100, 199),
                                p.fresh(""))
              for i in p.rng.sample(range(total), p.rng.randint(1, 3))]
    label = "neighbours " + " + ".join(v[0] for v in chosen)
    decl = p.constant(host, name, label, right=True)
    members = decl
    body = [("own", name)]
    for vlabel, vmembers, expr, others in chosen:
        members += vmembers
        body.append((vlabel, expr))
        for cls, text in others.items():
            p.add_file(cls, text, label)
    p.run_class(host, label, "class %s" % host, members, body)


def escaped(p, name):
    """NAME with some of its letters spelled as unicode escapes (one or more u's,
    hex digits of either case)."""
    out = []
    for i, c in enumerate(name):
        if i == 0 or p.rng.random() < 0.3:
            code = "%04x" % ord(c)
            if p.rng.random() < 0.5:
                code = code.upper()
            out.append("\\" + "u" * p.rng.choice([1, 1, 2]) + code)
        else:
            out.append(c)
    return "".join(out)


def shape_unicode(p):
    """The constant's name spelled with unicode escapes: in a use, in its own
    declaration, or in a declaration of the same name (a local, a parameter, a
    field, a label, an enum constant, a method) whose use is spelled plainly."""
    name = p.name()
    host = p.fresh("H")
    w = p.value(100, 199)
    e = escaped(p, name)
    sup, enum = p.fresh("Sup"), p.fresh("E")
    other = p.name(avoid=(name,))
    def method(body, parameters=""):
        return "    static long m(%s) { %s }\n" % (parameters, body)

    variants = [
        ("escaped use", "", ("escaped", e), {}),
        ("escaped declaration", "", ("plain", name), {}),
        ("escaped local", method("int %s = %d; return %s;" % (e, w, e)), ("local", "m()"), {}),
        ("escaped local, plain use", method("int %s = %d; return %s;" % (e, w, name)),
         ("local", "m()"), {}),
        ("escaped lambda parameter, plain use",
         method("java.util.function.IntUnaryOperator f = %s -> %s + 2; return f.applyAsInt(%d);"
                % (e, name, w)), ("lambda", "m()"), {}),
        ("escaped parameter, plain use", method("return %s + 1;" % name, "int " + e),
         ("parameter", "m(%d)" % w), {}),
        ("escaped nested field, plain use", "    static class F { static int %s = %d; static"
         " long g() { return %s; } }\n" % (e, w, name), ("field", "F.g()"), {}),
        ("escaped supertype field, plain use", "    static class In extends %s { long get() {"
         " return %s; } }\n" % (sup, name), ("inherited", "new In().get()"),
         {sup: "class %s {\n    int %s = %d;\n}\n" % (sup, e, w)}),
        ("escaped label, plain break",
         method("long r = 0; %s: for (int i = 0; ; i++) { r += i; if (i > 2) break %s; }"
                " return r;" % (e, name)), ("label", "m()"), {}),
        ("escaped enum constant, plain case",
         method("switch (x) { case %s: return %d; default: return 0; }" % (name, w), enum + " x"),
         ("enum", "m(%s.values()[0])" % enum), {enum: "enum %s { %s, %s }\n" % (enum, e, other)}),
        ("escaped method, plain call", "    static int %s() { return %d; }\n" % (e, w),
         ("method", "%s()" % name), {}),
    ]
    variant, members, use, others = p.rng.choice(variants)
    label = "unicode " + variant
    spelled = e if variant == "escaped declaration" else None
    decl = p.constant(host, name, label, right=True, spelled=spelled)
    for cls, text in others.items():
        p.add_file(cls, text, label)
    p.run_class(host, label, "class %s" % host, decl + members, [("own", name), use])


def shape_serializable(p):
    """A Serializable class without a serialVersionUID, whose computed one main
    prints: serializable on its own, through a supertype or interface of another
    file, or as an Exception. Its non-private static fields are part of that number;
    its private static ones are not."""
    name = p.name()
    host = p.fresh("H")
    variant = p.rng.choice(["own", "supertype", "interface", "exception", "nested"])
    label = "serializable " + variant
    cls = host
    header = "class %s" % host
    extra = ""
    if variant == "own":
        header += " implements java.io.Serializable"
    elif variant == "supertype":
        base = p.fresh("SerBase")
        p.add_file(base, "class %s implements java.io.Serializable {\n}\n" % base, label)
        header += " extends %s" % base
    elif variant == "interface":
        tag = p.fresh("Tag")
        p.add_file(tag, "interface %s extends java.io.Serializable {\n}\n" % tag, label)
        header += " implements %s" % tag
    elif variant == "exception":
        header += " extends Exception"
    mods = p.rng.choice(MODIFIERS)
    instance = ""
    if p.rng.random() < 0.4:
        instance = "    private final int %s = %d;\n" % (p.name(avoid=(name,)), p.value())
    # Inlining a private static constant leaves the number as it was.
    decl = p.constant(host, name, label, right="private" in mods, mods=mods)
    if variant == "nested":
        cls = "X" + host
        members = "    static class %s implements java.io.Serializable {\n    %s%s        long" \
                  " get() { return %s; }\n    }\n" % (cls, decl, instance, name)
        get = "new %s().get()" % cls
    else:
        members = decl + instance + "    long get() { return %s; }\n" % name
        get = "new %s().get()" % host
    p.run_class(host, label, header, members,
                [("uid", "java.io.ObjectStreamClass.lookup(%s.class).getSerialVersionUID()" % cls),
                 ("value", get)])


def shape_reflection(p):
    """Instance fields whose presence reflection shows: main prints the sorted names
    of the class's declared fields (all of them where the class has no static
    constant, the instance ones where it has)."""
    host = p.fresh("H")
    variant = p.rng.choice(["fields", "instance fields", "anonymous"])
    label = "reflection " + variant
    names = p.rng.sample(POOL, p.rng.randint(1, 3))
    if "retries" not in names and p.rng.random() < 0.5:
        names[0] = "retries"
    fields = "".join("    %sfinal int %s = %d;\n" % (p.rng.choice(MODIFIERS), n, p.value())
                     for n in names)
    listing = ("java.util.Arrays.stream(%s.getDeclaredFields())%s"
               ".map(java.lang.reflect.Field::getName).sorted()"
               ".collect(java.util.stream.Collectors.joining(\",\"))")
    not_static = ".filter(f -> !java.lang.reflect.Modifier.isStatic(f.getModifiers()))"
    uses = " + ".join(names)
    if variant == "fields":
        members = fields + "    long get() { return %s; }\n" % uses
        body = [("fields", listing % ("%s.class" % host, "")), ("value", "new %s().get()" % host)]
    elif variant == "instance fields":
        static = p.name(avoid=names)
        members = p.constant(host, static, label, right=True) + fields + \
            "    long get() { return %s + %s; }\n" % (uses, static)
        body = [("fields", listing % ("%s.class" % host, not_static)),
                ("value", "new %s().get()" % host)]
    else:
        members = "    static Object make() { return new Object() {\n    %s        public String " \
                  "toString() { return \"\" + (%s); }\n    }; }\n" % (fields, uses)
        body = [("fields", listing % ("make().getClass()", "")), ("value", "make()")]
    p.run_class(host, label, "class %s" % host, members, body)


def shape_plain(p):
    """A private or package-private constant used in its own class, and where it is
    not private, from another file as C.NAME and through import static; inlining it
    or keeping it are both right, as long as the program prints the same."""
    name = p.name()
    host = p.fresh("C")
    mods = p.rng.choice(["private ", "", ""])
    variant = "own" if mods else p.rng.choice(["qualified", "import static", "import static *",
                                               "qualified, own of the name"])
    label = "plain %s%s" % (mods, variant)
    decl = p.constant(host, name, label, right=True, mods=mods)
    twice = "    static long twice() { return 2 * %s; }\n" % name
    p.run_class(host, label, "class %s" % host, decl + twice, [("own", name), ("twice", "twice()")])
    if variant == "own":
        return
    user = p.fresh("U")
    imports, expr, members = "", "%s.%s" % (host, name), ""
    if variant == "import static":
        imports, expr = "import static %s.%s.%s;\n\n" % (p.pkg, host, name), name
    elif variant == "import static *":
        imports, expr = "import static %s.%s.*;\n\n" % (p.pkg, host), name
    elif variant == "qualified, own of the name":
        members = p.constant(user, name, label, right=True, mods="private ")
        expr = "%s.%s * 1000 + %s" % (host, name, name)
    p.run_class(user, label, "class %s" % user, members, [("use", expr)], imports)


SHAPES = {
    "super_field": shape_super_field,
    "jdk_super": shape_jdk_super,
    "neighbours": shape_neighbours,
    "unicode": shape_unicode,
    "serializable": shape_serializable,
    "reflection": shape_reflection,
    "plain": shape_plain,
}
WEIGHTS = {"super_field": 4, "jdk_super": 3, "neighbours": 4, "unicode": 1, "serializable": 2,
           "reflection": 1, "plain": 2}


def generate(seed, only=None):
    """The program of SEED: two to four shapes, drawn by weight (from ONLY if given)."""
    p = Program(seed)
    names = sorted(only) if only else sorted(SHAPES)
    weights = [WEIGHTS[n] for n in names]
    for _ in range(p.rng.randint(2, 4)):
        SHAPES[p.rng.choices(names, weights)[0]](p)
    p.main()
    return p


RUNNER = r"""
import java.io.*;
import java.nio.file.*;

/** Runs each main named, in one JVM, and writes what it printed to OUT/NAME.out. */
public final class GenRunner {
    public static void main(String[] args) throws Exception {
        Path out = Paths.get(args[0]);
        PrintStream real = System.out;
        for (int i = 1; i < args.length; i++) {
            String name = args[i];
            ByteArrayOutputStream buffer = new ByteArrayOutputStream();
            PrintStream captured = new PrintStream(buffer, true, "UTF-8");
            System.setOut(captured);
            Thread thread = new Thread(() -> {
                try {
                    Class.forName(name).getMethod("main", String[].class)
                        .invoke(null, (Object) new String[0]);
                } catch (java.lang.reflect.InvocationTargetException e) {
                    captured.println("threw " + e.getCause());
                } catch (Throwable e) {
                    captured.println("threw " + e);
                }
            });
            thread.setDaemon(true);
            thread.start();
            thread.join(20000);
            if (thread.isAlive()) {
                captured.println("did not end within 20 s");
            }
            System.setOut(real);
            captured.flush();
            Files.write(out.resolve(name + ".out"), buffer.toByteArray());
        }
    }
}
"""


def write_tree(root, program):
    folder = os.path.join(root, program.pkg)
    os.makedirs(folder)
    for cls, text in program.files.items():
        with open(os.path.join(folder, cls + ".java"), "w", encoding="utf-8") as f:
            f.write(text)
    return folder


def java_files(folder):
    return sorted(os.path.join(folder, n) for n in os.listdir(folder) if n.endswith(".java"))


def first_error(text):
    """The first error javac gives, with the source line it quotes."""
    lines = text.splitlines()
    for i, line in enumerate(lines):
        if ": error:" in line:
            return " | ".join(l.strip() for l in lines[i:i + 2])
    return lines[0] if lines else "javac failed without a message"


def compile_side(side_root, programs, classes):
    """Compiles the programs under SIDE_ROOT into CLASSES with as few javac calls as
    the errors allow: {seed: (first error, classes with errors)} for the programs
    javac refuses, and the folder of the classes of the others."""
    refused = {}
    left = list(programs)
    attempt = 0
    while left:
        attempt += 1
        out = "%s-%d" % (classes, attempt)
        os.makedirs(out)
        files = [f for p in left for f in java_files(os.path.join(side_root, p.pkg))]
        listing = out + ".args"
        with open(listing, "w", encoding="utf-8") as f:
            f.write("\n".join('"%s"' % x for x in files))
        run = subprocess.run(["javac", "-nowarn", "-encoding", "UTF-8", "-Xmaxerrs", "100000",
                              "-d", out, "@" + listing], capture_output=True, text=True)
        if run.returncode == 0:
            return refused, out
        errors = {}
        lines = run.stderr.splitlines()
        for i, line in enumerate(lines):
            m = re.match(r"(.*?\.java):\d+: error:", line)
            if m:
                pkg = os.path.basename(os.path.dirname(m.group(1)))
                cls = os.path.basename(m.group(1))[:-len(".java")]
                errors.setdefault(pkg, (first_error("\n".join(lines[i:i + 2])), set()))[1].add(cls)
        culprits = [p for p in left if p.pkg in errors]
        if not culprits:
            # Nothing points at one program: javac is asked about each on its own.
            for p in left:
                error = compile_alone(side_root, p, out + "-alone")
                if error:
                    errors[p.pkg] = (error, set())
                    culprits.append(p)
            if not culprits:
                raise RuntimeError("javac fails on the batch but on no program alone:\n"
                                   + run.stderr)
        for p in culprits:
            refused[p.seed] = errors[p.pkg]
        left = [p for p in left if p not in culprits]
    return refused, None


def compile_alone(side_root, program, out):
    """javac's first error on PROGRAM alone, or None when it compiles."""
    os.makedirs(out, exist_ok=True)
    run = subprocess.run(["javac", "-nowarn", "-encoding", "UTF-8", "-d", out]
                         + java_files(os.path.join(side_root, program.pkg)),
                         capture_output=True, text=True)
    return first_error(run.stderr) if run.returncode else None


def run_side(classes, runner, programs, out):
    """What each program's main prints, run in one JVM: {seed: text}."""
    os.makedirs(out)
    if programs and classes:
        subprocess.run(["java", "-Djava.awt.headless=true", "-cp",
                        os.pathsep.join([runner, classes]), "GenRunner", out]
                       + ["%s.Main" % p.pkg for p in programs],
                       capture_output=True, text=True, timeout=600)
    result = {}
    for p in programs:
        path = os.path.join(out, "%s.Main.out" % p.pkg)
        if os.path.exists(path):
            with open(path, encoding="utf-8", errors="replace") as f:
                result[p.seed] = f.read()
        else:
            result[p.seed] = "(the runner wrote nothing)"
    return result


def first_difference(before, after):
    a, b = before.splitlines(), after.splitlines()
    for i in range(max(len(a), len(b))):
        x = a[i] if i < len(a) else "(nothing)"
        y = b[i] if i < len(b) else "(nothing)"
        if x != y:
            return "line %d: before %r, after %r" % (i + 1, x, y)
    return "the same lines, other line ends"


def shape_of_evidence(program, evidence):
    """The shape a failure's evidence points at: the class in javac's path or at the
    start of the differing line."""
    for cls in sorted(program.shape_of, key=len, reverse=True):
        if re.search(r"\b%s(\.java|\b)" % re.escape(cls), evidence) and cls != "Main":
            return program.shape_of[cls]
    return "whole program | " + ", ".join(program.shapes)


def differing_classes(before, after):
    """The classes whose lines (each begins with its class's name) differ."""
    def lines_of(text):
        groups = collections.defaultdict(list)
        for line in text.splitlines():
            groups[line.split(" ", 1)[0]].append(line)
        return groups
    b, a = lines_of(before), lines_of(after)
    return {cls for cls in set(b) | set(a) if b.get(cls) != a.get(cls)}


class Failure:
    """A program that fails in a mode: the evidence is javac's first error or the
    first differing line; CLASSES are all the classes with an error or whose lines
    differ, whose shapes the counts by shape take, each once."""

    def __init__(self, program, mode, kind, evidence, classes=()):
        self.program = program
        self.mode = mode
        self.kind = kind
        self.evidence = evidence
        self.shape = shape_of_evidence(program, evidence)
        # The shapes' kinds without the details of their draws, which counts group by.
        shapes = {program.shape_of[c] for c in classes if c in program.shape_of and c != "Main"}
        self.families = {shape.split(" | ")[0] for shape in shapes or [self.shape]}


def run_batch(args, runner, index, seeds):
    """Makes, rewrites, compiles and runs one batch: (results, failures, recall)."""
    work = os.path.join(args.work, "b%d" % index)
    programs = [generate(s, args.only) for s in seeds]
    before_root = os.path.join(work, "before")
    for p in programs:
        write_tree(before_root, p)
    refused, classes = compile_side(before_root, programs, os.path.join(work, "classes-before"))
    failures, results = [], collections.Counter()
    recall = collections.defaultdict(lambda: [0, 0])
    for p in programs:
        if p.seed in refused:
            failures.append(Failure(p, "before", "GENERATOR", *refused[p.seed]))
    good = [p for p in programs if p.seed not in refused]
    before = run_side(classes, runner, good, os.path.join(work, "out-before"))
    for p in list(good):
        broken = [l for l in before[p.seed].splitlines() if not l.startswith(("H", "C", "U"))]
        if broken or not before[p.seed]:
            failures.append(Failure(p, "before", "GENERATOR", (broken or ["printed nothing"])[0]))
            good.remove(p)
    for mode, flags in MODES:
        root = os.path.join(work, mode)
        shutil.copytree(before_root, root)
        ran = []
        for p in good:
            folder = os.path.join(root, p.pkg)
            run = subprocess.run(args.tree + ["--no-project"] + flags + ["-i", folder],
                                 capture_output=True, text=True)
            if run.returncode != 0:
                evidence = "status %d: %s" % (run.returncode,
                                              (run.stderr.strip().splitlines() or [""])[0])
                failures.append(Failure(p, mode, "TOOL_STATUS", evidence))
                results[mode, "TOOL_STATUS"] += 1
            else:
                ran.append(p)
                count_recall(p, folder, mode, recall)
        refused, classes = compile_side(root, ran, os.path.join(work, "classes-" + mode))
        for p in ran:
            if p.seed in refused:
                failures.append(Failure(p, mode, "NO_COMPILE", *refused[p.seed]))
                results[mode, "NO_COMPILE"] += 1
        compiled = [p for p in ran if p.seed not in refused]
        after = run_side(classes, runner, compiled, os.path.join(work, "out-" + mode))
        for p in compiled:
            if after[p.seed] == before[p.seed]:
                results[mode, "HOLDS"] += 1
            else:
                failures.append(Failure(p, mode, "DIFFERS",
                                        first_difference(before[p.seed], after[p.seed]),
                                        differing_classes(before[p.seed], after[p.seed])))
                results[mode, "DIFFERS"] += 1
    if args.keep:
        for f in failures:
            keep(args.keep, work, f)
    if not args.keep_work:
        shutil.rmtree(work, ignore_errors=True)
    return results, failures, recall, len(programs)


def count_recall(program, folder, mode, recall):
    """For each private constant whose inlining is right, whether its declaration is
    gone from the rewritten file."""
    texts = {}
    for c in program.constants:
        if not (c.private and c.right):
            continue
        if c.cls not in texts:
            with open(os.path.join(folder, c.cls + ".java"), encoding="utf-8") as f:
                texts[c.cls] = f.read()
        entry = recall[mode, c.shape.split(" ")[0]]
        entry[1] += 1
        if c.text not in texts[c.cls]:
            entry[0] += 1


def keep(keep_dir, work, failure):
    """Copies a failing program, before and after its mode's rewrite, with the evidence."""
    p = failure.program
    dest = os.path.join(keep_dir, p.pkg)
    os.makedirs(dest, exist_ok=True)
    for side in ["before", failure.mode]:
        src = os.path.join(work, side, p.pkg)
        target = os.path.join(dest, side, p.pkg)
        if os.path.isdir(src) and not os.path.exists(target):
            shutil.copytree(src, target)
    with open(os.path.join(dest, "failures.txt"), "a", encoding="utf-8") as f:
        f.write("seed %d, %s: %s (%s)\n  %s\n" % (p.seed, failure.mode, failure.kind,
                                                 failure.shape, failure.evidence))


def prepare_runner(work):
    folder = os.path.join(work, "runner")
    os.makedirs(folder)
    with open(os.path.join(folder, "GenRunner.java"), "w", encoding="utf-8") as f:
        f.write(RUNNER)
    subprocess.run(["javac", "-nowarn", "-d", folder, os.path.join(folder, "GenRunner.java")],
                   check=True, capture_output=True)
    return folder


def report(results, failures, recall, total, seeds, elapsed):
    print("program_generator: %d programs, seeds %d..%d, in %.1f s" % (
        total, seeds[0], seeds[-1], elapsed))
    for mode, _ in MODES:
        counts = ", ".join("%s %d" % (k, results[mode, k]) for k in CLASSES)
        print("  %-12s %s" % (mode + ":", counts))
    for mode, _ in MODES:
        parts = ["%s %d/%d" % (shape, recall[mode, shape][0], recall[mode, shape][1])
                 for shape in sorted(SHAPES) if recall[mode, shape][1]]
        print("  recall, %s: private constants inlined where that is right: %s" % (
            mode, ", ".join(parts) or "none"))
    if failures:
        by_shape = collections.Counter((f.mode, f.kind, family) for f in failures
                                       for family in f.families)
        print("failures by shape (a program counts once for each failing shape it holds):")
        for (mode, kind, shape), n in sorted(by_shape.items(), key=lambda x: (-x[1], x[0])):
            print("  %4d  %-12s %-11s %s" % (n, mode, kind, shape))
        print("failures:")
        for f in sorted(failures, key=lambda f: (f.program.seed, f.mode)):
            print("  seed %d (%s) %s %s [%s]\n      %s" % (
                f.program.seed, f.program.pkg, f.mode, f.kind, f.shape, f.evidence))
    failed = len({f.program.seed for f in failures})
    print("programs: %d passed, %d failed" % (total - failed, failed))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tree", required=False, help="the tovrin-tree program")
    parser.add_argument("--seed", type=int, default=1, help="the first program's seed")
    parser.add_argument("--count", type=int, default=200, help="how many programs")
    parser.add_argument("--batch", type=int, default=50, help="programs per batch")
    parser.add_argument("--jobs", type=int, default=min(2, os.cpu_count() or 1),
                        help="batches at once")
    parser.add_argument("--keep", help="keep each failing program under this folder")
    parser.add_argument("--keep-work", action="store_true", help="leave the work folder")
    parser.add_argument("--only", help="draw only these shapes (comma-separated: %s)"
                        % ",".join(sorted(SHAPES)))
    parser.add_argument("--show", type=int, metavar="SEED",
                        help="print the program of SEED and do nothing else")
    args = parser.parse_args()
    if args.only:
        args.only = args.only.split(",")
        unknown = [s for s in args.only if s not in SHAPES]
        if unknown:
            parser.error("no such shape: %s" % ", ".join(unknown))
    if args.show is not None:
        p = generate(args.show, args.only)
        for cls in sorted(p.files):
            print("// %s/%s.java\n%s" % (p.pkg, cls, p.files[cls]))
        return 0
    if not args.tree:
        parser.error("--tree is required")
    if not shutil.which("javac") or not shutil.which("java"):
        print("skipped: no javac/java")
        return 77
    args.tree = [args.tree]
    start = time.time()
    seeds = list(range(args.seed, args.seed + args.count))
    batches = [seeds[i:i + args.batch] for i in range(0, len(seeds), args.batch)]
    results, failures = collections.Counter(), []
    recall = collections.defaultdict(lambda: [0, 0])
    total = 0
    with tempfile.TemporaryDirectory(prefix="program_generator.") as work:
        args.work = work
        if args.keep_work:
            args.work = tempfile.mkdtemp(prefix="program_generator.")
            print("work folder: %s" % args.work)
        runner = prepare_runner(args.work)
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            futures = [pool.submit(run_batch, args, runner, i, b) for i, b in enumerate(batches)]
            for future in futures:
                r, f, rc, n = future.result()
                results.update(r)
                failures.extend(f)
                total += n
                for key, (a, b) in rc.items():
                    recall[key][0] += a
                    recall[key][1] += b
    report(results, failures, recall, total, seeds, time.time() - start)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
