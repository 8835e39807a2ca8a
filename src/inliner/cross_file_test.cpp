#include "inliner/cross_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tovrin {
namespace {

// Runs the whole analysis over a run of files (texts in path order), the files of
// `failed` unread, and gives what the first file keeps, one
// "NAME:reason:token@file:line/place line" entry for each kept name, and the first
// file's rewrite without the kept records.
struct RunResult {
    // In the order the analysis gives them: first the names needed for themselves, in record
    // order, then those kept only for sharing a line. The tests compare the whole vector, so order
    // matters.
    std::vector<std::string> kept;
    std::string output;
};

const char* reason_name(NeedReason reason) {
    if (reason == NEED_UNREAD) return "unread";
    switch (reason) {
        case NEED_USED_ELSEWHERE: return "elsewhere";
        case NEED_QUALIFIED_USE: return "qualified";
        case NEED_DIFFERENT_VALUES: return "values";
        case NEED_SAME_LINE: return "line";
        case NEED_PUBLIC: return "public";
        case NEED_HASH_REFERENCE: return "hash";
        case NEED_DOC_REFERENCE: return "doc";
        case NEED_DANGLING_DOC: return "dangling";
        case NEED_ANNOTATED: return "annotated";
        case NEED_INSTANCE_FIELD: return "instance";
        case NEED_IN_LITERAL: return "literal";
        case NEED_NAME_DECLARED: return "declared";
        case NEED_OTHER_MEANING: return "other";
        case NEED_SUPERTYPE_MAY_HIDE: return "hidden";
        case NEED_INHERITED_NAME: return "inherited";
        case NEED_SERIALIZED: return "serialized";
        case NEED_UNBALANCED: return "unbalanced";
        case NEED_SPANS_LINES: return "spans";
        case NEED_SHADOWED: return "shadowed";
        case NEED_SPACED_QUALIFIER: return "spaced";
        case NEED_SHARED_LINE: return "shared";
        case NEED_WHOLE_VALUE: return "value";
        case NEED_UNREAD: return "unread";
        case NEED_ESCAPED_NAME: return "escaped";
        case NEED_ESCAPE_CHANGES_TOKENS: return "changes";
    }
    return "?";
}

std::vector<std::string> kept_entries(const std::vector<KeptConstant>& kept) {
    std::vector<std::string> entries;
    entries.reserve(kept.size());
    for (const KeptConstant& k : kept) {
        entries.push_back(k.name + ":" + reason_name(k.reason) + ":" + k.place.token + "@" +
                          std::to_string(k.place.file) + ":" + std::to_string(k.line) + "/" +
                          std::to_string(k.place.line));
    }
    return entries;
}

// The analysis of a run whose files of `failed` could not be read: they are neither
// declared nor searched. The files of `failed_later` were read by the first pass, which
// notes their constants' names, but not again for their facts and uses.
CrossFileAnalysis run_analysis(const std::vector<std::string>& files, bool reverse_merge,
                               const std::vector<size_t>& failed,
                               const std::vector<size_t>& failed_later = {}) {
    CrossFileAnalysis analysis;
    const auto in = [](const std::vector<size_t>& list, size_t f) {
        return std::find(list.begin(), list.end(), f) != list.end();
    };
    const auto read = [&](size_t f) { return !in(failed, f) && !in(failed_later, f); };
    for (size_t f = 0; f < files.size(); ++f) {
        if (in(failed, f)) continue;
        ConstantInliner inliner(files[f].c_str(), files[f].size(), TraceSink::discard());
        inliner.collect_constants();
        analysis.note_names(CrossFileAnalysis::names_of(inliner.defs));
    }
    for (const size_t f : failed) analysis.fail_file(f);
    if (!analysis.needs_uses()) return analysis;
    std::vector<SearchedFile> searched(files.size());
    for (size_t f = 0; f < files.size(); ++f) {
        if (!read(f)) continue;
        ConstantInliner inliner(files[f].c_str(), files[f].size(), TraceSink::discard());
        inliner.collect_constants();
        searched[f] = analysis.examine_and_search(files[f].c_str(), inliner.defs, f);
    }
    for (const size_t f : failed_later) analysis.fail_file(f);
    // Declarations come in path order; the uses in any.
    for (size_t f = 0; f < files.size(); ++f) {
        if (!read(f)) continue;
        analysis.declare_types(searched[f].facts);
        if (!searched[f].facts.constants.empty()) analysis.declare(searched[f].facts);
    }
    for (size_t i = 0; i < files.size(); ++i) {
        const size_t f = reverse_merge ? files.size() - 1 - i : i;
        if (read(f)) analysis.add_uses(std::move(searched[f].uses));
    }
    analysis.seal();
    return analysis;
}

RunResult analyse(const std::vector<std::string>& files, World world, bool reverse_merge = false,
                  const std::vector<size_t>& failed = {},
                  const std::vector<size_t>& failed_later = {}) {
    const CrossFileAnalysis analysis = run_analysis(files, reverse_merge, failed, failed_later);
    ConstantInliner inliner(files[0].c_str(), files[0].size(), TraceSink::discard());
    inliner.collect_constants();
    const Decision decision =
        analysis.decide(CrossFileAnalysis::examine(files[0].c_str(), inliner.defs, 0), world);
    inliner.keep_declarations(decision.records);
    RunResult result;
    inliner.run(result.output);
    result.kept = kept_entries(decision.kept);
    return result;
}

struct Case {
    const char* what;
    std::vector<std::string> files;
    std::vector<std::string> kept;
    std::string output;
    World world = OPEN_WORLD;
    std::vector<size_t> failed = {};  // the files that could not be read
    // The files read by the first pass that could not be read again for their facts
    // and uses.
    std::vector<size_t> failed_later = {};
};

// Names no constant of the tables, so adding it makes a run of two files without giving a reason
// to keep anything.
const std::string OTHER = "class O {\n  int f() { return 0; }\n}\n";
const std::string MAX_DECL = "class A {\n  public static final int MAX = 5;\n  int m = MAX;\n}\n";
// The declaration goes together with its whole line, so four lines become three, with 5 in place
// of the name.
const std::string MAX_INLINED = "class A {\n  int m = 5;\n}\n";

const Case CASES[] = {
    {"nothing else names it, the run is all the code: inlined",
     {MAX_DECL, OTHER},
     {},
     MAX_INLINED,
     CLOSED_WORLD},
    {"Other.NAME in another file",
     {MAX_DECL, "class B {\n int x = A.MAX;\n}\n"},
     {"MAX:elsewhere:A.MAX@1:2/2"},
     MAX_DECL},
    {"pkg.Other.NAME in another file",
     {MAX_DECL, "class B {\n\n int x = p.q.A.MAX;\n}\n"},
     {"MAX:elsewhere:p.q.A.MAX@1:2/3"},
     MAX_DECL},
    {"a bare use in another file (static import, inheritance)",
     {MAX_DECL, "class B implements A { int x = MAX; }\n"},
     {"MAX:elsewhere:MAX@1:2/1"},
     MAX_DECL},
    {"declared with the same value, not used, in another file: inlined",
     {MAX_DECL, "class B {\n  public static final int MAX = 5;\n}\n"},
     {},
     MAX_INLINED,
     CLOSED_WORLD},
    {"declared and used in another file, in a subclass: kept",
     {MAX_DECL, "class B extends A {\n  public static final int MAX = 6;\n  int m = MAX;\n}\n"},
     {"MAX:elsewhere:MAX@1:2/3"},
     MAX_DECL},
    {"a local constant, which no other file can name, beside another file's of the name",
     {"class A {\n  int f() {\n    final int MAX = 1;\n    return MAX;\n  }\n}\n",
      "class B {\n  static final int MAX = 2;\n  @Deprecated static final int K = MAX;\n}\n"},
     {},
     "class A {\n  int f() {\n    return 1;\n  }\n}\n",
     CLOSED_WORLD},
    {"declared and used in another file that cannot reach it: inlined",
     {MAX_DECL, "class B {\n  public static final int MAX = 6;\n  int m = MAX;\n}\n"},
     {},
     MAX_INLINED,
     CLOSED_WORLD},
    {"a bare use in a file that imports it statically",
     {"package p;\n" + MAX_DECL, "import static p.A.MAX;\nclass B {\n  int m = MAX;\n}\n"},
     {"MAX:elsewhere:p.A.MAX@1:3/1"},
     "package p;\n" + MAX_DECL,
     CLOSED_WORLD},
    {"a bare use in a file that imports another type's statically: inlined",
     {"package p;\n" + MAX_DECL, "import static p.C.*;\nclass B {\n  int m = MAX;\n}\n",
      "package p;\nclass C {\n  static int MAX = 1;\n}\n"},
     {},
     "package p;\n" + MAX_INLINED,
     CLOSED_WORLD},
    {"a bare use inside a type whose supertype the run does not hold",
     {MAX_DECL, "class B extends Outside {\n  int m = MAX;\n}\n"},
     {"MAX:elsewhere:MAX@1:2/2"},
     MAX_DECL,
     CLOSED_WORLD},
    {"qualified by another type of the run: inlined",
     {MAX_DECL, "class B {\n  int m = Limits.MAX;\n}\n",
      "class Limits {\n  static int MAX = 1;\n}\n"},
     {},
     MAX_INLINED,
     CLOSED_WORLD},
    {"qualified by a subtype of its class",
     {MAX_DECL, "class B {\n  int m = Limits.MAX;\n}\n", "class Limits extends A {\n}\n"},
     {"MAX:elsewhere:Limits.MAX@1:2/2"},
     MAX_DECL,
     CLOSED_WORLD},
    {"qualified by a variable named like another type",
     {MAX_DECL, "class B {\n  A Limits;\n  int m = Limits.MAX;\n}\n",
      "class Limits {\n  static int MAX = 1;\n}\n"},
     {"MAX:elsewhere:Limits.MAX@1:2/3"},
     MAX_DECL,
     CLOSED_WORLD},
    {"qualified by a name not written as types are",
     {MAX_DECL, "class B {\n  int m = C.MAX;\n}\n", "class C {\n  static int MAX = 1;\n}\n"},
     {"MAX:elsewhere:C.MAX@1:2/2"},
     MAX_DECL,
     CLOSED_WORLD},
    {"qualified by a variable whose name begins in lower case, and a type of the run's name",
     {MAX_DECL, "class B {\n  A c;\n  int m = c.MAX;\n}\n",
      "class c {\n  static int MAX = 1;\n}\n"},
     {"MAX:elsewhere:c.MAX@1:2/3"},
     MAX_DECL,
     CLOSED_WORLD},
    {"qualified by a name a nested subtype of its class takes inside the using class",
     {MAX_DECL, "class B {\n  static class C extends A {}\n  int m = C.MAX;\n}\n",
      "class C {\n  static int MAX = 1;\n}\n"},
     {"MAX:elsewhere:C.MAX@1:2/3"},
     MAX_DECL,
     CLOSED_WORLD},
    {"qualified by a variable the using class inherits, named like another type",
     {MAX_DECL, "class B extends P {\n  int m = C.MAX;\n}\n", "class P {\n  A C;\n}\n",
      "class C {\n  static int MAX = 1;\n}\n"},
     {"MAX:elsewhere:C.MAX@1:2/2"},
     MAX_DECL,
     CLOSED_WORLD},
    {"qualified by an enum constant named like another type",
     {"interface A {\n  static final int MAX = 5;\n  int m = MAX;\n}\n",
      "enum B implements A {\n  C;\n  int m() { return C.MAX; }\n}\n",
      "class C {\n  static int MAX = 1;\n}\n"},
     {"MAX:elsewhere:C.MAX@1:2/3"},
     "interface A {\n  static final int MAX = 5;\n  int m = MAX;\n}\n",
     CLOSED_WORLD},
    {"a bare use in a file that imports it statically, a blank after the import's last dot",
     {"package p;\n" + MAX_DECL,
      "package p;\nimport static p.A. MAX;\nclass B {\n  int m = MAX;\n}\n"},
     {"MAX:elsewhere:MAX@1:3/2"},
     "package p;\n" + MAX_DECL,
     CLOSED_WORLD},
    {"a bare use in a file that imports another name of its class statically: inlined",
     {"package p;\nclass A {\n  static final int MAX = 5;\n  static final int MIN = 1;\n"
      "  int m = MAX + MIN;\n}\n",
      "package p;\nimport static p.A.MIN;\nclass B {\n  static final int MAX = 6;\n"
      "  int m = MAX + MIN;\n}\n"},
     {"MIN:elsewhere:p.A.MIN@1:4/2"},
     "package p;\nclass A {\n  static final int MIN = 1;\n  int m = 5 + MIN;\n}\n",
     CLOSED_WORLD},
    {"a bare use in a file that imports statically all of a type the run does not hold",
     {"package p;\n" + MAX_DECL, "import static q.Outside.*;\nclass B {\n  int m = MAX;\n}\n"},
     {"MAX:elsewhere:MAX@1:3/3"},
     "package p;\n" + MAX_DECL,
     CLOSED_WORLD},
    {"declared and used in another file whose class extends Object: inlined",
     {MAX_DECL,
      "class B extends Object {\n  public static final int MAX = 6;\n  int m = MAX;\n}\n"},
     {},
     MAX_INLINED,
     CLOSED_WORLD},
    {"qualified by a type the run does not hold",
     {MAX_DECL, "class B {\n  int m = Outside.MAX;\n}\n"},
     {"MAX:elsewhere:Outside.MAX@1:2/2"},
     MAX_DECL,
     CLOSED_WORLD},
    {"named only in a comment elsewhere: inlined",
     {MAX_DECL, "class B { // A.MAX\n /* MAX */ }\n"},
     {},
     MAX_INLINED,
     CLOSED_WORLD},
    {"private, used only in its own file: inlined",
     {"class A {\n  private static final int MAX = 5;\n  int m = MAX;\n}\n",
      "class B { int x = MAX; }\n"},
     {},
     MAX_INLINED},
    {"private after other modifiers still counts",
     {"class A {\n  static private final int MAX = 5;\n  int m = MAX;\n}\n",
      "class B { int x = MAX; }\n"},
     {},
     MAX_INLINED},
    {"this.NAME in its own file",
     {"class A {\n  private static final int MAX = 5;\n  int m = this.MAX;\n}\n"},
     {"MAX:qualified:this.MAX@0:2/3"},
     "class A {\n  private static final int MAX = 5;\n  int m = this.MAX;\n}\n"},
    {"a nested class's qualified use in its own file",
     {"class A {\n  static class In { static final int NONE = 0; }\n  int m = A.In.NONE;\n}\n"},
     {"NONE:qualified:A.In.NONE@0:2/3"},
     "class A {\n  static class In { static final int NONE = 0; }\n  int m = A.In.NONE;\n}\n"},
    {"declared twice with different values",
     {"class A {\n  private final int S = 13;\n  class B { private final int S = 11; }\n}\n"},
     {"S:values:11@0:2/3"},
     "class A {\n  private final int S = 13;\n  class B { private final int S = 11; }\n}\n"},
    {"declared twice with equal values: inlined",
     {"class A {\n  private static final int S = 13;\n  private static final int S = 13;\n  int x "
      "= S;\n}\n"},
     {},
     "class A {\n  int x = 13;\n}\n"},
    {"a declaration on the line of a kept one stays, and so do its other records",
     {"class A {\n  public static final int K = 1; private static final int L = 2;\n  private "
      "static final int L = 2;\n"
      "  int x = K + L;\n}\n",
      "class B { int y = A.K; }\n"},
     {"K:elsewhere:A.K@1:2/1", "L:line:K@0:2/2"},
     "class A {\n  public static final int K = 1; private static final int L = 2;\n  private "
     "static final int L = 2;\n"
     "  int x = K + L;\n}\n"},
    {"other constants are still inlined beside a kept one",
     {"class A {\n  public static final int K = 1;\n  private static final int L = 2;\n  int x = K "
      "+ L;\n}\n",
      "class B { int y = A.K; }\n"},
     {"K:elsewhere:A.K@1:2/1"},
     "class A {\n  public static final int K = 1;\n  int x = K + 2;\n}\n"},
};

// Each row's files analysed as one run: the constants kept and the first file's output.
template <size_t N>
void expect_rows(const Case (&cases)[N]) {
    for (const Case& c : cases) {
        const RunResult result = analyse(c.files, c.world, false, c.failed, c.failed_later);
        EXPECT_EQ(result.kept, c.kept) << c.what;
        EXPECT_EQ(result.output, c.output) << c.what;
    }
}

TEST(CrossFile, DecidesWhatStays) {
    expect_rows(CASES);
}

// What the rewrite of a file would break, or code outside it may need, one row for
// each way; the first file of each row is the one rewritten.
const std::string OWN_USE = "  int m = MAX;\n}\n";
const std::string PRIVATE_MAX = "class A {\n  private static final int MAX = 5;\n";

const Case KEPT_CASES[] = {
    {"public: code outside the run may use it",
     {MAX_DECL, OTHER},
     {"MAX:public:public@0:2/2"},
     MAX_DECL},
    {"protected, after other modifiers",
     {"class A {\n  static protected final int MAX = 5;\n" + OWN_USE},
     {"MAX:public:protected@0:2/2"},
     "class A {\n  static protected final int MAX = 5;\n" + OWN_USE},
    {"an interface's member, public without the word",
     {"interface A {\n  final int MAX = 5;\n  default int m() {\n    final int IN = 1;\n"
      "    return IN;\n  }\n}\n"},
     {"MAX:public:interface@0:2/1"},
     "interface A {\n  final int MAX = 5;\n  default int m() {\n    return 1;\n  }\n}\n"},
    {"a class nested in an interface, its own members not public",
     {"interface A {\n  class B {\n    static final int MAX = 5;\n  }\n}\n"},
     {},
     "interface A {\n  class B {\n  }\n}\n"},
    {"#NAME in a javadoc comment of its own file",
     {"class A {\n  /** Up to {@value #MAX}. */\n  private static final int MAX = 5;\n" + OWN_USE},
     {"MAX:hash:MAX@0:3/2"},
     "class A {\n  /** Up to {@value #MAX}. */\n  private static final int MAX = 5;\n" + OWN_USE},
    {"Other#NAME in another file",
     {"class A {\n  static final int MAX = 5;\n" + OWN_USE, "// see {@link A#MAX}\nclass B {}\n"},
     {"MAX:hash:MAX@1:2/1"},
     "class A {\n  static final int MAX = 5;\n" + OWN_USE},
    {"#NAME of another constant in its doc comment",
     {"class A {\n  /** Under {@link #LIMIT}. */\n  private static final int MAX = 5;\n"
      "  private static final int LIMIT = 6;\n  int m = MAX + LIMIT;\n}\n"},
     {"MAX:doc:LIMIT@0:3/2", "LIMIT:hash:LIMIT@0:4/2"},
     "class A {\n  /** Under {@link #LIMIT}. */\n  private static final int MAX = 5;\n"
     "  private static final int LIMIT = 6;\n  int m = MAX + LIMIT;\n}\n"},
    {"or in a comment between its doc comment and it",
     {"class A {\n  /** Max. */\n  // under #LIMIT\n  private static final int MAX = 5;\n"
      "  private static final int LIMIT = 6;\n  int m = MAX + LIMIT;\n}\n"},
     {"MAX:doc:LIMIT@0:4/3", "LIMIT:hash:LIMIT@0:5/3"},
     "class A {\n  /** Max. */\n  // under #LIMIT\n  private static final int MAX = 5;\n"
     "  private static final int LIMIT = 6;\n  int m = MAX + LIMIT;\n}\n"},
    {"#NAME in its doc comment that names no constant",
     {"class A {\n  /** See #m. */\n  private static final int MAX = 5;\n  int m = MAX;\n}\n"},
     {},
     "class A {\n  /** See #m. */\n  int m = 5;\n}\n"},
    {"#NAME in a doc comment before its own, which javac does not take",
     {"class A {\n  /** See #m. */\n  private static final int MAX = 5;\n  /** See #MAX. */\n"
      "  /** The limit. */\n  private static final int LIMIT = 6;\n  int m = MAX + LIMIT;\n}\n"},
     {"MAX:hash:MAX@0:3/4", "LIMIT:dangling:/**@0:6/4"},
     "class A {\n  /** See #m. */\n  private static final int MAX = 5;\n  /** See #MAX. */\n"
     "  /** The limit. */\n  private static final int LIMIT = 6;\n  int m = MAX + LIMIT;\n}\n"},
    {"a doc comment before its own, which would pass to the member after it",
     {"class A {\n  /*****/\n  /* Sizes */\n  /*****/\n  private static final int MAX = 5;\n"
      "  int m = MAX;\n}\n"},
     {"MAX:dangling:/**@0:5/2"},
     "class A {\n  /*****/\n  /* Sizes */\n  /*****/\n  private static final int MAX = 5;\n"
     "  int m = MAX;\n}\n"},
    {"an annotation on the line above",
     {"class A {\n  @Deprecated\n  private static final int MAX = 5;\n" + OWN_USE},
     {"MAX:annotated:@Deprecated@0:3/2"},
     "class A {\n  @Deprecated\n  private static final int MAX = 5;\n" + OWN_USE},
    {"an annotation with arguments, a comment between",
     {"class A {\n  @SuppressWarnings(\"a(\") /* c */ private static final int MAX = 5;\n" +
      OWN_USE},
     {"MAX:annotated:@SuppressWarnings@0:2/2"},
     "class A {\n  @SuppressWarnings(\"a(\") /* c */ private static final int MAX = 5;\n" +
         OWN_USE},
    {"an annotation inside the modifiers",
     {"class A {\n  public @Deprecated\n  static final int MAX = 5;\n" + OWN_USE},
     {"MAX:annotated:@Deprecated@0:3/2"},
     "class A {\n  public @Deprecated\n  static final int MAX = 5;\n" + OWN_USE,
     CLOSED_WORLD},
    {"its name inside a string literal (reflection)",
     {PRIVATE_MAX + "  Object f = A.class.getDeclaredField(\"MAX\");\n" + OWN_USE},
     {"MAX:literal:MAX@0:2/3"},
     PRIVATE_MAX + "  Object f = A.class.getDeclaredField(\"MAX\");\n" + OWN_USE},
    {"its name inside a text block of another file",
     {PRIVATE_MAX + OWN_USE, "class B {\n  String s = \"\"\"\n    MAX\n    \"\"\";\n}\n"},
     {"MAX:literal:MAX@1:2/3"},
     PRIVATE_MAX + OWN_USE},
    {"a local constant named inside another file's literal, which names no local: inlined",
     {"class A {\n  int f() {\n    final int MAX = 5;\n    return MAX;\n  }\n}\n",
      "class B {\n  String s = \"MAX\";\n}\n"},
     {},
     "class A {\n  int f() {\n    return 5;\n  }\n}\n"},
    {"a local constant named inside a literal of its own file",
     {"class A {\n  int f() {\n    final int MAX = 5;\n    return MAX;\n  }\n"
      "  String s = \"a.MAX\";\n}\n",
      "class B {\n  String s = \"MAX\";\n}\n"},
     {"MAX:literal:a.MAX@0:3/6"},
     "class A {\n  int f() {\n    final int MAX = 5;\n    return MAX;\n  }\n"
     "  String s = \"a.MAX\";\n}\n"},
    {"its name inside a character literal",
     {"class A {\n  private static final int c = 5;\n  char m = 'c';\n}\n"},
     {"c:literal:c@0:2/3"},
     "class A {\n  private static final int c = 5;\n  char m = 'c';\n}\n"},
    {"its name declared again by a field of another type",
     {"class A {\n  private static final int SO = 0x0e;\n  static class B { static final byte SO = "
      "0x0e; }\n}\n"},
     {"SO:declared:SO@0:2/3"},
     "class A {\n  private static final int SO = 0x0e;\n  static class B { static final byte SO = "
     "0x0e; }\n}\n"},
    {"its name declared again by a parameter",
     {PRIVATE_MAX + "  void f(long MAX) {}\n}\n"},
     {"MAX:declared:MAX@0:2/3"},
     PRIVATE_MAX + "  void f(long MAX) {}\n}\n"},
    {"its name declared again by a method",
     {PRIVATE_MAX + "  int MAX() { return 0; }\n}\n"},
     {"MAX:declared:MAX@0:2/3"},
     PRIVATE_MAX + "  int MAX() { return 0; }\n}\n"},
    {"its name declared again by a generic field",
     {PRIVATE_MAX + "  List<String> MAX;\n}\n"},
     {"MAX:declared:MAX@0:2/3"},
     PRIVATE_MAX + "  List<String> MAX;\n}\n"},
    {"its name declared again by a field of a nested generic type",
     {PRIVATE_MAX + "  Map<String, List<String>> MAX;\n  Map<String, List<List<String>>> B;\n}\n"},
     {"MAX:declared:MAX@0:2/3"},
     PRIVATE_MAX + "  Map<String, List<String>> MAX;\n  Map<String, List<List<String>>> B;\n}\n"},
    {"shifts are no type's end: inlined",
     {PRIVATE_MAX + "  int f(int v) { return (v >> MAX) & (v >>> MAX) & (MAX >> MAX); }\n}\n"},
     {},
     "class A {\n  int f(int v) { return (v >> 5) & (v >>> 5) & (5 >> 5); }\n}\n"},
    {"its name declared again by an array and a loop variable",
     {PRIVATE_MAX + "  int[] MAX, B;\n  void f() { for (String MAX : s) {} }\n}\n"},
     {"MAX:declared:MAX@0:2/3"},
     PRIVATE_MAX + "  int[] MAX, B;\n  void f() { for (String MAX : s) {} }\n}\n"},
    {"a declaration over two lines",
     {"class A {\n  private static final int MAX =\n      38;\n" + OWN_USE},
     {"MAX:spans:;@0:2/3"},
     "class A {\n  private static final int MAX =\n      38;\n" + OWN_USE},
    {"modifiers on the line above",
     {"class A {\n  private static final\n  int MAX = 5;\n" + OWN_USE},
     {"MAX:spans:private@0:3/2"},
     "class A {\n  private static final\n  int MAX = 5;\n" + OWN_USE},
    {"another file declares it with another value, and its file uses it (inherited)",
     {"class G extends F {\n  void m() {\n    final int MAX = 7;\n  }\n  int a = MAX;\n}\n",
      "class F {\n  static final int MAX = 5;\n}\n"},
     {"MAX:shadowed:5@1:3/2"},
     "class G extends F {\n  void m() {\n    final int MAX = 7;\n  }\n  int a = MAX;\n}\n"},
    {"another file declares it with another value, its file does not use it: inlined",
     {"class G {\n  static final int MAX = 7;\n}\n", "class F {\n  static final int MAX = 5;\n}\n"},
     {},
     "class G {\n}\n"},
    {"a subclass declares it with another value, its file does not use it: inlined",
     {"class G extends F {\n  static final int MAX = 7;\n}\n",
      "class F {\n  static final int MAX = 5;\n}\n"},
     {},
     "class G extends F {\n}\n"},
    {"qualified with a blank after the dot",
     {"class Limits {\n  private static final int MIN = 1;\n  int m = Limits. MIN;\n}\n"},
     {"MIN:spaced:Limits. MIN@0:2/3"},
     "class Limits {\n  private static final int MIN = 1;\n  int m = Limits. MIN;\n}\n"},
    {"qualified with a comment before the dot",
     {"class Limits {\n  private static final int MIN = 1;\n  int m = Limits /* c */.MIN;\n}\n"},
     {"MIN:qualified:.MIN@0:2/3"},
     "class Limits {\n  private static final int MIN = 1;\n  int m = Limits /* c */.MIN;\n}\n"},
    {"a use after \"//\" in a string of another file is seen",
     {"class A {\n  static final int MAX = 5;\n" + OWN_USE,
      "class B { String u = \"http://x\"; int y = A.MAX; }\n"},
     {"MAX:elsewhere:A.MAX@1:2/1"},
     "class A {\n  static final int MAX = 5;\n" + OWN_USE},
    {"a use after \"*/*\" in its own file is seen",
     {"class A {\n  static final int MAX = 5; /* a\n  */ String t = \"*/*\"; int z = "
      "this.MAX;\n}\n"},
     {"MAX:qualified:this.MAX@0:2/3"},
     "class A {\n  static final int MAX = 5; /* a\n  */ String t = \"*/*\"; int z = "
     "this.MAX;\n}\n"},
    {"none of these: inlined, and a comparison is no declaration",
     {PRIVATE_MAX + "  boolean b(int n) { return n > MAX || (n >= 0 && MAX < n); }\n}\n",
      "class B { String s = \"MAXIMUM\"; /* MAX */ }\n"},
     {},
     "class A {\n  boolean b(int n) { return n > 5 || (n >= 0 && 5 < n); }\n}\n"},
};

TEST(CrossFile, KeepsWhatTheRewriteWouldBreak) {
    // Some rows guard the reading of tokens. Comment marks inside a string must not open a
    // comment, or the use after them would be lost. In "n > MAX ||" the name follows ">", as in a
    // generic field, but "||" cannot follow a declared name, so MAX is still inlined. MAXIMUM is a
    // different token, so it does not count as MAX inside a literal.
    expect_rows(KEPT_CASES);
}

// Where its own file names something else by its name, the rewrite would put the
// value there: a constant stays. Where the name is a use, it goes.
const Case OTHER_MEANING_CASES[] = {
    {"a label of a switch that may be over an enum of another file, which has the name",
     {PRIVATE_MAX + "  int f(E e) { switch (e) { case MAX: return 1; } return 0; }\n}\n",
      "enum E { MAX, MIN }\n"},
     {"MAX:other:case MAX@0:2/3"},
     PRIVATE_MAX + "  int f(E e) { switch (e) { case MAX: return 1; } return 0; }\n}\n"},
    {"a label of a switch over an enum whose constant is written with a unicode escape",
     {PRIVATE_MAX + "  int f(E e) { switch (e) { case MAX: return 1; } return 0; }\n}\n",
      "enum E { \\u004dAX, MIN }\n"},
     {"MAX:other:case MAX@0:2/3"},
     PRIVATE_MAX + "  int f(E e) { switch (e) { case MAX: return 1; } return 0; }\n}\n"},
    {"a label beside one that is no constant of the file",
     {PRIVATE_MAX + "  int f(E e) { switch (e) { case MIN: case MAX -> 1; } return 0; }\n}\n"},
     {"MAX:other:case MAX@0:2/3"},
     PRIVATE_MAX + "  int f(E e) { switch (e) { case MIN: case MAX -> 1; } return 0; }\n}\n"},
    {"labels of the file's constants alone, no enum of the name: inlined",
     {PRIVATE_MAX + "  int f(int v) { switch (v) { case MAX: return 1; } return 0; }\n}\n",
      "enum E { MIN }\n"},
     {},
     "class A {\n  int f(int v) { switch (v) { case 5: return 1; } return 0; }\n}\n"},
    {"a label beside a name the file declares as an int: inlined",
     {PRIVATE_MAX +
      "  private static final int ALL = Integer.MIN_VALUE;\n"
      "  int f(int v) { switch (v) { case MAX: case ALL: return 1; } return 0; }\n}\n"},
     {},
     "class A {\n  private static final int ALL = Integer.MIN_VALUE;\n"
     "  int f(int v) { switch (v) { case 5: case ALL: return 1; } return 0; }\n}\n"},
    {"labels between commas, one no constant of the file",
     {PRIVATE_MAX +
      "  int f(E e) { switch (e) { case MIN, MAX -> { return 1; } } return 0; }\n}\n"},
     {"MAX:other:case MAX@0:2/3"},
     PRIVATE_MAX + "  int f(E e) { switch (e) { case MIN, MAX -> { return 1; } } return 0; }\n}\n"},
    {"a label beside a character literal: inlined",
     {PRIVATE_MAX +
          "  int f(char c) { switch (c) { case 'a': case MAX: return 1; } return 0; }\n}\n",
      "enum E { MAX }\n"},
     {},
     "class A {\n  int f(char c) { switch (c) { case 'a': case 5: return 1; } return 0; }\n}\n"},
    {"a label beside a qualified constant: inlined",
     {PRIVATE_MAX +
      "  int f(int v) { switch (v) { case B.MIN: case MAX: return 1; } return 0; }\n}\n"},
     {},
     "class A {\n  int f(int v) { switch (v) { case B.MIN: case 5: return 1; } return 0; }\n}\n"},
    {"a label beside a number: inlined",
     {PRIVATE_MAX + "  int f(int v) { switch (v) { case 1, MAX: return 1; } return 0; }\n}\n",
      "enum E { MAX }\n"},
     {},
     "class A {\n  int f(int v) { switch (v) { case 1, 5: return 1; } return 0; }\n}\n"},
    {"a method of its name called",
     {PRIVATE_MAX + "  int f() { return MAX(); }\n}\n"},
     {"MAX:other:MAX(@0:2/3"},
     PRIVATE_MAX + "  int f() { return MAX(); }\n}\n"},
    {"an untyped lambda's parameter",
     {PRIVATE_MAX + "  IntUnaryOperator g = MAX -> MAX + 1;\n}\n"},
     {"MAX:other:MAX ->@0:2/3"},
     PRIVATE_MAX + "  IntUnaryOperator g = MAX -> MAX + 1;\n}\n"},
    {"a lambda's parameter in parentheses",
     {PRIVATE_MAX + "  IntUnaryOperator g = (MAX) -> MAX + 1;\n}\n"},
     {"MAX:other:MAX) ->@0:2/3"},
     PRIVATE_MAX + "  IntUnaryOperator g = (MAX) -> MAX + 1;\n}\n"},
    {"a lambda's second parameter",
     {PRIVATE_MAX + "  IntBinaryOperator g = (a, MAX) -> a + MAX;\n}\n"},
     {"MAX:other:MAX) ->@0:2/3"},
     PRIVATE_MAX + "  IntBinaryOperator g = (a, MAX) -> a + MAX;\n}\n"},
    {"a label and its break",
     {PRIVATE_MAX + "  void f() { MAX: for (;;) { break MAX; } }\n}\n"},
     {"MAX:other:MAX:@0:2/3"},
     PRIVATE_MAX + "  void f() { MAX: for (;;) { break MAX; } }\n}\n"},
    {"a label's continue",
     {PRIVATE_MAX + "  void f() { L: for (;;) { continue MAX; } }\n}\n"},
     {"MAX:other:continue MAX@0:2/3"},
     PRIVATE_MAX + "  void f() { L: for (;;) { continue MAX; } }\n}\n"},
    {"an enum constant",
     {PRIVATE_MAX + "  enum E { K, MAX }\n}\n"},
     {"MAX:other:enum constant MAX@0:2/3"},
     PRIVATE_MAX + "  enum E { K, MAX }\n}\n"},
    {"an enum constant with arguments, after an annotated one",
     {PRIVATE_MAX + "  enum E { @Deprecated K(1, 2), MAX(3) }\n}\n"},
     {"MAX:other:enum constant MAX@0:2/3"},
     PRIVATE_MAX + "  enum E { @Deprecated K(1, 2), MAX(3) }\n}\n"},
    {"a variable of its name assigned",
     {PRIVATE_MAX + "  void f() { MAX = 3; }\n}\n"},
     {"MAX:other:MAX =@0:2/3"},
     PRIVATE_MAX + "  void f() { MAX = 3; }\n}\n"},
    {"a second declarator",
     {PRIVATE_MAX + "  void f() { int q = 1, MAX = 7; }\n}\n"},
     {"MAX:other:MAX =@0:2/3"},
     PRIVATE_MAX + "  void f() { int q = 1, MAX = 7; }\n}\n"},
    {"a variable of its name incremented",
     {PRIVATE_MAX + "  void f() { MAX++; }\n}\n"},
     {"MAX:other:MAX++@0:2/3"},
     PRIVATE_MAX + "  void f() { MAX++; }\n}\n"},
    {"a variable of its name added to",
     {PRIVATE_MAX + "  void f() { MAX += 2; }\n}\n"},
     {"MAX:other:MAX op=@0:2/3"},
     PRIVATE_MAX + "  void f() { MAX += 2; }\n}\n"},
    {"an array of its name indexed",
     {PRIVATE_MAX + "  int f() { return MAX[0]; }\n}\n"},
     {"MAX:other:MAX[@0:2/3"},
     PRIVATE_MAX + "  int f() { return MAX[0]; }\n}\n"},
    {"a type argument",
     {PRIVATE_MAX + "  List<MAX> l;\n}\n"},
     {"MAX:other:MAX>@0:2/3"},
     PRIVATE_MAX + "  List<MAX> l;\n}\n"},
    {"a type parameter",
     {PRIVATE_MAX + "  <MAX extends Number> void f() {}\n}\n"},
     {"MAX:other:MAX extends@0:2/3"},
     PRIVATE_MAX + "  <MAX extends Number> void f() {}\n}\n"},
    {"a method's type parameter",
     {PRIVATE_MAX + "  <MAX> void f(MAX m) {}\n}\n"},
     {"MAX:other:MAX>@0:2/3"},
     PRIVATE_MAX + "  <MAX> void f(MAX m) {}\n}\n"},
    {"a nested class",
     {PRIVATE_MAX + "  static class MAX {}\n}\n"},
     {"MAX:other:class MAX@0:2/3"},
     PRIVATE_MAX + "  static class MAX {}\n}\n"},
    {"a type in a cast",
     {PRIVATE_MAX + "  Object f(Object o) { return (MAX) o; }\n}\n"},
     {"MAX:other:MAX)@0:2/3"},
     PRIVATE_MAX + "  Object f(Object o) { return (MAX) o; }\n}\n"},
    {"an annotation",
     {PRIVATE_MAX + "  @MAX void f() {}\n}\n"},
     {"MAX:other:@ MAX@0:2/3"},
     PRIVATE_MAX + "  @MAX void f() {}\n}\n"},
    {"an instance field",
     {"class A {\n  private final int RETRIES = 3;\n  int f() { return RETRIES; }\n}\n"},
     {"RETRIES:instance:RETRIES@0:2/2"},
     "class A {\n  private final int RETRIES = 3;\n  int f() { return RETRIES; }\n}\n"},
    {"an anonymous class's and an enum constant's instance fields",
     {"class A {\n  Runnable r = new Runnable() {\n    final int TRIES = 3;\n    public void run() "
      "{ g(TRIES); }\n  };\n"
      "  enum E { K { final int SIZE = 2; int s() { return SIZE; } } }\n}\n"},
     {"TRIES:instance:TRIES@0:3/3", "SIZE:instance:SIZE@0:6/6"},
     "class A {\n  Runnable r = new Runnable() {\n    final int TRIES = 3;\n    public void run() "
     "{ g(TRIES); }\n  };\n"
     "  enum E { K { final int SIZE = 2; int s() { return SIZE; } } }\n}\n"},
    {"locals of a method, a lambda, an initializer and a record's method, and an interface's "
     "field: inlined",
     {"interface I {\n  int R = 1;\n  final int Q = 2;\n}\nclass A {\n  void f() {\n    final int "
      "X = 1;\n"
      "    g(X);\n  }\n  Runnable r = () -> {\n    final int Y = 2;\n    g(Y);\n  };\n  {\n"
      "    final int Z = 3;\n    g(Z);\n  }\n  record P(int a) {\n    int h() {\n      final int W "
      "= 4;\n"
      "      return W;\n    }\n  }\n}\n"},
     {},
     "interface I {\n  int R = 1;\n}\nclass A {\n  void f() {\n    g(1);\n  }\n  Runnable r = () "
     "-> {\n"
     "    g(2);\n  };\n  {\n    g(3);\n  }\n  record P(int a) {\n    int h() {\n      return 4;\n  "
     "  }\n"
     "  }\n}\n",
     CLOSED_WORLD},
    {"a local in a block after a variable named record: inlined",
     {"class A {\n  void f(boolean record) {\n    if (record) {\n      final int V = 1;\n      "
      "g(V);\n"
      "    }\n  }\n}\n"},
     {},
     "class A {\n  void f(boolean record) {\n    if (record) {\n      g(1);\n    }\n  }\n}\n"},
    {"a pattern's binding",
     {PRIVATE_MAX + "  boolean f(Object o) { return o instanceof Integer MAX && MAX > 0; }\n}\n"},
     {"MAX:declared:MAX@0:2/3"},
     PRIVATE_MAX + "  boolean f(Object o) { return o instanceof Integer MAX && MAX > 0; }\n}\n"},
    {"an arrow switch's labels, uses: inlined",
     {PRIVATE_MAX + "  int f(int v) { switch (v) { case 6, MAX -> { return 1; } default -> { "
                    "return MAX; } } }\n}\n"},
     {},
     "class A {\n"
     "  int f(int v) { switch (v) { case 6, 5 -> { return 1; } default -> { return 5; } } }\n}\n"},
    {"an argument, a shift, a comparison, a ternary, a case: inlined",
     {PRIVATE_MAX +
      "  long f(int v) {\n    switch (v) { case MAX: return v > 0 ? MAX : 0; }\n    return "
      "BigInteger.valueOf(MAX).longValue() + f(1 << MAX, v) + (MAX < 2 ? 1 : 0);\n  }\n}\n"},
     {},
     "class A {\n"
     "  long f(int v) {\n    switch (v) { case 5: return v > 0 ? 5 : 0; }\n    return "
     "BigInteger.valueOf(5).longValue() + f(1 << 5, v) + (5 < 2 ? 1 : 0);\n  }\n}\n"},
    {"an array's values and a lambda that uses it: inlined",
     {PRIVATE_MAX + "  int[] a = {MAX, 1};\n  IntUnaryOperator g = x -> x + MAX;\n}\n"},
     {},
     "class A {\n"
     "  int[] a = {5, 1};\n  IntUnaryOperator g = x -> x + 5;\n}\n"},
};

// A bare use inside a class nested in the constant's own, which extends P, and a P that
// declares no W.
const std::string W_INSIDE_C =
    "class A {\n  private static final int W = 4;\n  static class C extends P {\n"
    "    int f() { return W; }\n  }\n}\n";
const std::string P_WITHOUT_W = "class P {\n  int v;\n}\n";

// A bare use inside a class that extends or implements a type may mean a member of
// that type, which the run does not know: the constant stays. Its own class's
// supertypes, and a nested class's own field, hide nothing of it.
const Case HIDDEN_CASES[] = {
    {"used in a nested class that extends a type",
     {"class A {\n  private static final int W = 4;\n  static class C extends Panel {\n"
      "    int f() { return W; }\n  }\n}\n"},
     {"W:hidden:inside C, a subtype of Panel@0:2/4"},
     "class A {\n  private static final int W = 4;\n  static class C extends Panel {\n"
     "    int f() { return W; }\n  }\n}\n"},
    {"used in an anonymous class",
     {"class A {\n  private static final int W = 4;\n  Runnable r = new Runnable() {\n"
      "    public void run() { g(W); }\n  };\n}\n"},
     {"W:hidden:inside new Runnable@0:2/4"},
     "class A {\n  private static final int W = 4;\n  Runnable r = new Runnable() {\n"
     "    public void run() { g(W); }\n  };\n}\n"},
    {"used in a local class that implements a type, inside a method",
     {"class A {\n  void f() {\n    final int W = 4;\n    class L implements I {\n"
      "      int g() { return W; }\n    }\n  }\n}\n"},
     {"W:hidden:inside L, a subtype of I@0:3/5"},
     "class A {\n  void f() {\n    final int W = 4;\n    class L implements I {\n"
     "      int g() { return W; }\n    }\n  }\n}\n"},
    {"used in another class of the file",
     {"class A {\n  private static final int W = 4;\n}\nclass B {\n  int w = W;\n}\n"},
     {"W:hidden:outside its class@0:2/5"},
     "class A {\n  private static final int W = 4;\n}\nclass B {\n  int w = W;\n}\n"},
    {"its own class's supertype, a nested class without one, a subclass's own field: inlined",
     {"class A extends Panel {\n  private static final int W = 4;\n  static class C {\n"
      "    int f() { return W; }\n  }\n  static class D extends Panel {\n"
      "    private static final int W = 4;\n    int g() { return W; }\n  }\n"
      "  int h() { return W; }\n}\n"},
     {},
     "class A extends Panel {\n  static class C {\n    int f() { return 4; }\n  }\n"
     "  static class D extends Panel {\n    int g() { return 4; }\n  }\n  int h() { return 4; "
     "}\n}\n"},
    {"a supertype of the run whose file names it",
     {W_INSIDE_C, "class P {\n  static int W = 7;\n}\n"},
     {"W:inherited:inside C, a subtype of P@1:2/2"},
     W_INSIDE_C},
    {"a supertype of the run whose file does not name it: inlined",
     {W_INSIDE_C, P_WITHOUT_W},
     {},
     "class A {\n  static class C extends P {\n    int f() { return 4; }\n  }\n}\n"},
    {"a supertype of a supertype of the run that the run does not hold",
     {W_INSIDE_C, "class P extends javax.swing.JPanel {\n}\n"},
     {"W:hidden:inside C, a subtype of javax.swing.JPanel@0:2/4"},
     W_INSIDE_C},
    {"a supertype in a file that could not be read",
     {W_INSIDE_C, P_WITHOUT_W},
     {"W:hidden:inside C, a subtype of P@0:2/4"},
     W_INSIDE_C,
     OPEN_WORLD,
     {1}},
    {"a file whose braces do not balance as read",
     {"class A {\n  private static final int W = 4;\n  int f() { return W; }\n}\n}\n"},
     {"W:unbalanced:}@0:2/5"},
     "class A {\n  private static final int W = 4;\n  int f() { return W; }\n}\n}\n"},
    {"a supertype in a file whose braces do not balance as read",
     {W_INSIDE_C, "class P {\n  int v;\n}\n}\n"},
     {"W:hidden:inside C, a subtype of P@0:2/4"},
     W_INSIDE_C},
    {"a supertype in a file that the first pass read, but not the second",
     {W_INSIDE_C, P_WITHOUT_W},
     {"W:hidden:inside C, a subtype of P@0:2/4"},
     W_INSIDE_C,
     CLOSED_WORLD,
     {},
     {1}},
    {"a nested class of its own file as supertype: inlined",
     {"class A {\n  private static final int W = 4;\n  static class C extends D {\n"
      "    int f() { return W; }\n  }\n  static class D {}\n}\n"},
     {},
     "class A {\n  static class C extends D {\n    int f() { return 4; }\n  }\n"
     "  static class D {}\n}\n"},
    {"used in an enum constant's body, the enum its class: inlined",
     {"enum E {\n  K {\n    int f() { return W; }\n  };\n  private static final int W = 4;\n}\n"},
     {},
     "enum E {\n  K {\n    int f() { return 4; }\n  };\n}\n"},
};

TEST(CrossFile, KeepsWhatASupertypeMayHide) {
    expect_rows(HIDDEN_CASES);
}

// A class whose objects may be serialized and that declares no serialVersionUID has a
// default one computed from its fields, but private static ones.
const Case SERIALIZED_CASES[] = {
    {"a Serializable class",
     {"class A implements java.io.Serializable {\n  static final int W = 4;\n  int f() { return W; "
      "}\n}\n"},
     {"W:serialized:A, a subtype of java.io.Serializable@0:2/1"},
     "class A implements java.io.Serializable {\n  static final int W = 4;\n  int f() { return W; "
     "}\n}\n"},
    {"a class whose supertype the run does not hold",
     {"class A extends Exception {\n  static final int W = 4;\n  int f() { return W; }\n}\n"},
     {"W:serialized:A, a subtype of Exception, which this run does not hold@0:2/1"},
     "class A extends Exception {\n  static final int W = 4;\n  int f() { return W; }\n}\n"},
    {"private, which the default value leaves out: inlined",
     {"class A implements java.io.Serializable {\n  private static final int W = 4;\n"
      "  int f() { return W; }\n}\n"},
     {},
     "class A implements java.io.Serializable {\n  int f() { return 4; }\n}\n"},
    {"a serialVersionUID declared: inlined",
     {"class A implements java.io.Serializable {\n  private static final long serialVersionUID = "
      "1L;\n"
      "  static final int W = 4;\n  int f() { return W; }\n}\n"},
     {},
     "class A implements java.io.Serializable {\n  private static final long serialVersionUID = "
     "1L;\n"
     "  int f() { return 4; }\n}\n"},
    {"an enum, whose serialized form is its constants' names: inlined",
     {"enum A implements java.io.Serializable {\n  K;\n  static final int W = 4;\n  int f() { "
      "return W; }\n}\n"},
     {},
     "enum A implements java.io.Serializable {\n  K;\n  int f() { return 4; }\n}\n"},
};

TEST(CrossFile, KeepsWhatASerializedFormCovers) {
    expect_rows(SERIALIZED_CASES);
}

TEST(CrossFile, KeepsANameThatMeansSomethingElse) {
    expect_rows(OTHER_MEANING_CASES);
}

// The rewrite takes out the whole line a declaration ends on: a constant stays when
// that line holds more than blanks, comments that close on it and other declarations
// taken out with it.
const Case SHARED_LINE_CASES[] = {
    {"a one-line nested class",
     {"class A {\n  static class Unit { private static final int SIDE = 1; int area() { return "
      "SIDE * SIDE; } }\n}\n"},
     {"SIDE:shared:static@0:2/2"},
     "class A {\n  static class Unit { private static final int SIDE = 1; int area() { return "
     "SIDE * SIDE; } }\n}\n"},
    {"a comment opened after it and closed on the next line",
     {"class A {\n  private static final int MODE = 0; /* 0: off,\n     1: on */\n" + OWN_USE},
     {"MODE:shared:/*@0:2/2"},
     "class A {\n  private static final int MODE = 0; /* 0: off,\n     1: on */\n" + OWN_USE},
    {"a statement after it",
     {"class A {\n  void f() {\n    final int offset = 10; assert(offset == "
      "\"java.lang.\".length());\n  }\n}\n"},
     {"offset:shared:assert@0:3/3"},
     "class A {\n  void f() {\n    final int offset = 10; assert(offset == "
     "\"java.lang.\".length());\n  }\n}\n"},
    {"a statement before it, in a for loop's head",
     {"class A {\n  void f() {\n    for (final int N = 3; ; ) { g(N); }\n  }\n}\n"},
     {"N:shared:for@0:3/3"},
     "class A {\n  void f() {\n    for (final int N = 3; ; ) { g(N); }\n  }\n}\n"},
    {"a text block that ends on its line",
     {"class A {\n  String t = \"\"\"\n    x\"\"\"; private static final int N = 1;\n"
      "  int m = N;\n}\n"},
     {"N:shared:\"\"\"@0:3/3"},
     "class A {\n  String t = \"\"\"\n    x\"\"\"; private static final int N = 1;\n"
     "  int m = N;\n}\n"},
    {"a string after it",
     {"class A {\n  private static final int N = 1; { f(\"N\"); }\n}\n"},
     {"N:literal:N@0:2/2"},
     "class A {\n  private static final int N = 1; { f(\"N\"); }\n}\n"},
    {"two declarations on one line, with closed comments: both inlined",
     {"class A {\n  /* px */ private static final int W = 2; private static final int H = 3; "
      "// sizes\n  int a = W * H;\n}\n"},
     {},
     "class A {\n  int a = 2 * 3;\n}\n"},
    {"a comment opened above and closed on its line",
     {"class A {\n  /* the\n     width */ private static final int W = 2;\n  int a = W;\n}\n"},
     {"W:shared:*/@0:3/3"},
     "class A {\n  /* the\n     width */ private static final int W = 2;\n  int a = W;\n}\n"},
    {"a declaration that is not collected shares the line",
     {"class A {\n  private static final int W = 2; private static final int V = W;\n"
      "  int a = V;\n}\n"},
     {"W:shared:private@0:2/2"},
     "class A {\n  private static final int W = 2; private static final int V = W;\n"
     "  int a = V;\n}\n"},
};

TEST(CrossFile, KeepsWhatSharesItsLine) {
    expect_rows(SHARED_LINE_CASES);
}

// A run settled as a rewrite that keeps what is needed: what each file keeps, and each
// file's rewrite.
struct SettledRun {
    std::vector<std::vector<std::string>> kept;
    std::vector<std::string> outputs;
};

SettledRun settled_run(const std::vector<std::string>& files, World world) {
    CrossFileAnalysis analysis = run_analysis(files, false, {});
    std::vector<FileFacts> facts;
    for (size_t f = 0; f < files.size(); ++f) {
        ConstantInliner inliner(files[f].c_str(), files[f].size(), TraceSink::discard());
        inliner.collect_constants();
        facts.push_back(CrossFileAnalysis::examine(files[f].c_str(), inliner.defs, f));
    }
    std::vector<const FileFacts*> rewritten;
    rewritten.reserve(facts.size());
    for (const FileFacts& file : facts) rewritten.push_back(&file);
    analysis.settle(world, rewritten);
    SettledRun run;
    for (size_t f = 0; f < files.size(); ++f) {
        ConstantInliner inliner(files[f].c_str(), files[f].size(), TraceSink::discard());
        inliner.collect_constants();
        const Decision decision =
            analysis.decide(CrossFileAnalysis::examine(files[f].c_str(), inliner.defs, f), world);
        inliner.keep_declarations(decision.records);
        run.kept.push_back(kept_entries(decision.kept));
        run.outputs.emplace_back();
        inliner.run(run.outputs.back());
    }
    return run;
}

// One run reaches the fixed point: a second run over its results changes nothing. A
// file's bare use of a name it declares itself goes when it inlines that constant, and
// then keeps no other file's constant of the name.
const struct {
    const char* what;
    std::vector<std::string> files;
    std::vector<std::vector<std::string>> kept;
    std::vector<std::string> outputs;
} FIXED_POINT_CASES[] = {
    {"each file inlines its own constant of one name",
     {"class F {\n  static final int MIN = 0;\n  int a = MIN;\n}\n",
      "class G {\n  private static final int MIN = 0;\n  int b = MIN;\n}\n"},
     {{}, {}},
     {"class F {\n  int a = 0;\n}\n", "class G {\n  int b = 0;\n}\n"}},
    {"a file that keeps its own constant keeps its uses, and so another file's",
     {"class F {\n  static final int MIN = 0;\n  int a = MIN;\n}\n",
      "class G extends F {\n  @Deprecated\n  private static final int MIN = 0;\n  int b = "
      "MIN;\n}\n"},
     {{"MIN:elsewhere:MIN@1:2/4"}, {"MIN:annotated:@Deprecated@1:3/2"}},
     {"class F {\n  static final int MIN = 0;\n  int a = MIN;\n}\n",
      "class G extends F {\n  @Deprecated\n  private static final int MIN = 0;\n  int b = "
      "MIN;\n}\n"}},
    {"a qualified use stays whatever its file inlines",
     {"class F {\n  static final int MIN = 0;\n}\n",
      "class G {\n  private static final int MIN = 0;\n  int b = MIN + F.MIN;\n}\n"},
     {{"MIN:elsewhere:F.MIN@1:2/3"}, {"MIN:qualified:F.MIN@1:2/3"}},
     {"class F {\n  static final int MIN = 0;\n}\n",
      "class G {\n  private static final int MIN = 0;\n  int b = MIN + F.MIN;\n}\n"}},
    {"a chain: a file inlines once the file whose use kept it inlines",
     {"class F {\n  static final int A = 1;\n  int a = A;\n}\n",
      "class G {\n  static final int A = 1;\n  static final int B = 2;\n  int g = A + B;\n}\n",
      "class H {\n  @Deprecated\n  private static final int C = 3;\n  int h = C;\n}\n"},
     {{}, {}, {"C:annotated:@Deprecated@2:3/2"}},
     {"class F {\n  int a = 1;\n}\n", "class G {\n  int g = 1 + 2;\n}\n",
      "class H {\n  @Deprecated\n  private static final int C = 3;\n  int h = C;\n}\n"}},
    // A constant whose name alone is the value of a "final int" of its file stays,
    // which leaves that declaration as it is: inlined, it would make a constant that a
    // second run inlines.
    {"the whole value of another declaration",
     {"class F {\n  private static final int MILLIS = 9;\n  private static final int MAX_FIELD = "
      "MILLIS;\n  int a = MAX_FIELD + MILLIS;\n}\n"},
     {{"MILLIS:value:MAX_FIELD@0:2/3"}},
     {"class F {\n  private static final int MILLIS = 9;\n  private static final int MAX_FIELD = "
      "MILLIS;\n  int a = MAX_FIELD + MILLIS;\n}\n"}},
    {"a part of a value and a long's value: inlined",
     {"class F {\n  private static final int A = 1;\n  private final int B = A + 1;\n"
      "  final long C = A;\n}\n"},
     {{}},
     {"class F {\n  private final int B = 1 + 1;\n  final long C = 1;\n}\n"}},
};

TEST(CrossFile, OneRunReachesTheFixedPoint) {
    for (const auto& c : FIXED_POINT_CASES) {
        const SettledRun first = settled_run(c.files, CLOSED_WORLD);
        EXPECT_EQ(first.kept, c.kept) << c.what;
        EXPECT_EQ(first.outputs, c.outputs) << c.what;
        EXPECT_EQ(settled_run(first.outputs, CLOSED_WORLD).outputs, first.outputs) << c.what;
    }
}

// The first use reported is the first in path order, whatever order the files'
// uses are merged in (workers finish in any order).
TEST(CrossFile, FirstUseInPathOrder) {
    const std::vector<std::string> files = {MAX_DECL, "class B {\n\n int x = A.MAX; }\n",
                                            "class C { int y = MAX; }\n"};
    const std::vector<std::string> expected = {"MAX:elsewhere:A.MAX@1:2/3"};
    EXPECT_EQ(analyse(files, OPEN_WORLD).kept, expected);
    // Here file 2 is merged before file 1. An index that kept whichever use arrived first would
    // give "MAX:elsewhere:MAX@2:2/1".
    EXPECT_EQ(analyse(files, OPEN_WORLD, true).kept, expected);
}

// While a file could not be read, every constant that is not private stays, as that
// file may use it; one kept for a reason of its own tells that one, and private ones
// are decided as before.
const Case UNREAD_CASES[] = {
    {"not private, used nowhere, another file unread: kept",
     {MAX_DECL, OTHER, "class B { int x = A.MAX; }\n"},
     {"MAX:unread:@2:2/0"},
     MAX_DECL,
     CLOSED_WORLD,
     {2}},
    {"the first unread file in path order, whatever order they failed in",
     {"class A {\n  static final int MAX = 5;\n" + OWN_USE, OTHER, OTHER, OTHER},
     {"MAX:unread:@1:2/0"},
     "class A {\n  static final int MAX = 5;\n" + OWN_USE,
     CLOSED_WORLD,
     {3, 1, 2}},
    {"its use in another file is told first",
     {MAX_DECL, "class B { int x = A.MAX; }\n", OTHER},
     {"MAX:elsewhere:A.MAX@1:2/1"},
     MAX_DECL,
     OPEN_WORLD,
     {2}},
    {"private, another file unread: inlined",
     {PRIVATE_MAX + OWN_USE, OTHER},
     {},
     "class A {\n  int m = 5;\n}\n",
     CLOSED_WORLD,
     {1}},
    {"private, kept for its own file's reason as before",
     {"class A {\n  @Deprecated\n  private static final int MAX = 5;\n" + OWN_USE, OTHER},
     {"MAX:annotated:@Deprecated@0:3/2"},
     "class A {\n  @Deprecated\n  private static final int MAX = 5;\n" + OWN_USE,
     CLOSED_WORLD,
     {1}},
    {"the line of its first record that is not private",
     {"class A {\n  private static final int S = 1;\n  static class B {\n    static final int S = "
      "1;\n  }\n"
      "  int x = S;\n}\n",
      OTHER},
     {"S:unread:@1:4/0"},
     "class A {\n  private static final int S = 1;\n  static class B {\n    static final int S = "
     "1;\n  }\n"
     "  int x = S;\n}\n",
     CLOSED_WORLD,
     {1}},
    {"a private constant on its line stays with it",
     {"class A {\n  static final int K = 1; private static final int L = 2;\n  int x = K + L;\n}\n",
      OTHER},
     {"K:unread:@1:2/0", "L:line:K@0:2/2"},
     "class A {\n  static final int K = 1; private static final int L = 2;\n  int x = K + L;\n}\n",
     CLOSED_WORLD,
     {1}},
    {"a file read only for its uses counts the same",
     {"class A {\n  static final int MAX = 5;\n" + OWN_USE},
     {"MAX:unread:@1:2/0"},
     "class A {\n  static final int MAX = 5;\n" + OWN_USE,
     CLOSED_WORLD,
     {1}},
};

TEST(CrossFile, KeepsWhatAnUnreadFileMayUse) {
    expect_rows(UNREAD_CASES);
}

// A report names what is needed, not what only shares its line, and inlines every
// record; a rewrite keeps both.
TEST(CrossFile, ReportKeepsNoRecord) {
    const std::string text =
        "class A {\n  public static final int K = 1; private static final int L = 2;\n  int x = K "
        "+ L;\n}\n";
    const std::vector<std::string> files = {text, "class B { int y = A.K; }\n"};
    const CrossFileAnalysis analysis = run_analysis(files, false, {});
    ConstantInliner inliner(text.c_str(), text.size(), TraceSink::discard());
    inliner.collect_constants();
    const FileFacts facts = CrossFileAnalysis::examine(text.c_str(), inliner.defs, 0);
    const Decision report = analysis.decide(facts, CLOSED_WORLD, DECIDE_TO_REPORT);
    EXPECT_EQ(kept_entries(report.kept), std::vector<std::string>{"K:elsewhere:A.K@1:2/1"});
    EXPECT_EQ(report.records, std::vector<bool>(2, false));
    const Decision keep = analysis.decide(facts, CLOSED_WORLD, DECIDE_TO_KEEP);
    EXPECT_EQ(kept_entries(keep.kept),
              (std::vector<std::string>{"K:elsewhere:A.K@1:2/1", "L:line:K@0:2/2"}));
    EXPECT_EQ(keep.records, std::vector<bool>(2, true));
    EXPECT_TRUE(keep.keeps(1));
    EXPECT_FALSE(keep.keeps(2));
}

}  // namespace
}  // namespace tovrin

namespace tovrin {
namespace {

// Unicode escapes, which javac decodes before anything else: a word of code written
// with one names what it decodes to, which the rewrite cannot replace; an escape that
// changes a file's tokens keeps every constant that file names; an escape that decodes
// to an ordinary character inside a literal or comment keeps nothing. The first file of
// each row is the one rewritten.
const std::string SHARED_MAX = "class A {\n  static final int MAX = 5;\n";

const Case ESCAPE_CASES[] = {
    {"another file's use written with escapes, qualified",
     {SHARED_MAX + OWN_USE, "class B {\n  int x = A.\\u004d\\u0041X;\n}\n"},
     {"MAX:elsewhere:A.\\u004d\\u0041X@1:2/2"},
     SHARED_MAX + OWN_USE},
    {"another file's use, its escape with many u's and a letter after",
     {SHARED_MAX + OWN_USE, "class B extends A {\n  int x = \\uuu004dAX;\n}\n"},
     {"MAX:elsewhere:\\uuu004dAX@1:2/2"},
     SHARED_MAX + OWN_USE},
    {"its own file's bare use, escaped in upper-case hex",
     {PRIVATE_MAX + "  int m = \\u004D\\u0041\\u0058 + MAX;\n}\n"},
     {"MAX:escaped:\\u004D\\u0041\\u0058@0:2/3"},
     PRIVATE_MAX + "  int m = \\u004D\\u0041\\u0058 + MAX;\n}\n"},
    {"its name a plain part of an escaped word, which the rewrite would cut into",
     {PRIVATE_MAX + "  int MAXA = 1;\n  int m = MAX\\u0041 + MAX;\n}\n"},
     {"MAX:escaped:MAX\\u0041@0:2/4"},
     PRIVATE_MAX + "  int MAXA = 1;\n  int m = MAX\\u0041 + MAX;\n}\n"},
    {"a local declared with an escaped name, and then used plain",
     {PRIVATE_MAX + "  int f() {\n    int \\u004dAX = 7;\n    return MAX;\n  }\n}\n"},
     {"MAX:declared:\\u004dAX@0:2/4"},
     PRIVATE_MAX + "  int f() {\n    int \\u004dAX = 7;\n    return MAX;\n  }\n}\n"},
    {"a method of its name, called with an escaped name",
     {PRIVATE_MAX + "  int f() { return M\\u0041X() + MAX; }\n}\n"},
     {"MAX:other:M\\u0041X(@0:2/3"},
     PRIVATE_MAX + "  int f() { return M\\u0041X() + MAX; }\n}\n"},
    {"a backslash before the escape's makes it none: the use is plain",
     {PRIVATE_MAX + "  String s = \"\\\\u004dAX\" + MAX;\n}\n"},
     {},
     "class A {\n  String s = \"\\\\u004dAX\" + 5;\n}\n"},
    {"ordinary characters escaped in literals and comments keep nothing",
     {PRIVATE_MAX +
          "  // caf\\u00e9 \\u005c \\u0000\n  String s = \"\\u00e9\\u0000\\u0027\" + '\\u0041' + "
          "'\\u0022' + MAX;\n}\n",
      "class B {\n  String s = \"\\u00e9\"; /* \\u005c */ int y = A.MAX;\n}\n"},
     {},
     "class A {\n  // caf\\u00e9 \\u005c \\u0000\n  String s = \"\\u00e9\\u0000\\u0027\" + "
     "'\\u0041' "
     "+ '\\u0022' + 5;\n}\n",
     CLOSED_WORLD},
    {"its own file closes a string with an escaped quote",
     {PRIVATE_MAX + "  String s = \"\\u0022 + MAX + \\u0022\";\n}\n"},
     {"MAX:changes:\\u0022@0:2/3"},
     PRIVATE_MAX + "  String s = \"\\u0022 + MAX + \\u0022\";\n}\n"},
    {"an escaped backslash in a character literal, every constant of the file kept",
     {PRIVATE_MAX + "  private static final int MIN = 1;\n  char c = '\\u005c'';\n}\n"},
     {"MAX:changes:\\u005c@0:2/4", "MIN:changes:\\u005c@0:3/4"},
     PRIVATE_MAX + "  private static final int MIN = 1;\n  char c = '\\u005c'';\n}\n"},
    {"another file ends a comment with an escaped star, naming it after in code",
     {SHARED_MAX + OWN_USE, "class B {\n  /* \\u002a/ int y = MAX; /* */\n}\n"},
     {"MAX:changes:\\u002a@1:2/2"},
     SHARED_MAX + OWN_USE,
     CLOSED_WORLD},
    {"another file ends a line comment with an escaped line end",
     {SHARED_MAX + OWN_USE, "class B {\n  // \\u000a int y = MAX;\n}\n"},
     {"MAX:changes:\\u000a@1:2/2"},
     SHARED_MAX + OWN_USE,
     CLOSED_WORLD},
    {"an escape in code that is no identifier's part",
     {SHARED_MAX + OWN_USE, "class B {\n  int y = 1 \\u002b 2;\n  // MAX\n}\n"},
     {"MAX:changes:\\u002b@1:2/2"},
     SHARED_MAX + OWN_USE,
     CLOSED_WORLD},
    {"another file's escape changes its tokens, but names it only escaped too",
     {SHARED_MAX + OWN_USE, "class B {\n  \"\\u0022;\n  int y = \\u004dAX;\n}\n"},
     {"MAX:changes:\\u0022@1:2/2"},
     SHARED_MAX + OWN_USE,
     CLOSED_WORLD},
    {"a private constant, named in another file whose escape changes its tokens: inlined",
     {PRIVATE_MAX + OWN_USE, "class B {\n  int y = 1 \\u002b MAX;\n}\n"},
     {},
     "class A {\n  int m = 5;\n}\n"},
    {"an escaped keyword, which the structure turns on",
     {PRIVATE_MAX + "  \\u0069nt m = MAX;\n}\n"},
     {"MAX:changes:\\u0069nt@0:2/3"},
     PRIVATE_MAX + "  \\u0069nt m = MAX;\n}\n"},
    {"another file's escaped keyword",
     {SHARED_MAX + OWN_USE, "\\u0063lass B {\n  int y = MAX;\n}\n"},
     {"MAX:changes:\\u0063lass@1:2/1"},
     SHARED_MAX + OWN_USE,
     CLOSED_WORLD},
};

TEST(CrossFile, ReadsUnicodeEscapesAsJavacDoes) {
    expect_rows(ESCAPE_CASES);
}

}  // namespace
}  // namespace tovrin
