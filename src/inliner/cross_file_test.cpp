#include "inliner/cross_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovrin {
namespace {

// Runs the whole analysis over a run of files (texts in path order) and gives what the
// first file keeps, one "NAME:reason:token@file:line" entry for each kept name, and the
// first file's rewrite without the kept records.
struct RunResult {
    std::vector<std::string> kept;
    std::string output;
};

const char* reason_name(NeedReason reason) {
    switch (reason) {
        case NEED_USED_ELSEWHERE: return "elsewhere";
        case NEED_QUALIFIED_USE: return "qualified";
        case NEED_DIFFERENT_VALUES: return "values";
        case NEED_SAME_LINE: return "line";
        case NEED_PUBLIC: return "public";
        case NEED_HASH_REFERENCE: return "hash";
        case NEED_ANNOTATED: return "annotated";
        case NEED_IN_LITERAL: return "literal";
        case NEED_NAME_DECLARED: return "declared";
        case NEED_SPANS_LINES: return "spans";
        case NEED_SHADOWED: return "shadowed";
        case NEED_SPACED_QUALIFIER: return "spaced";
        case NEED_UNREAD: return "unread";
    }
    return "?";
}

RunResult analyse(const std::vector<std::string>& files, World world, bool reverse_merge = false) {
    UseIndex index;
    for (size_t f = 0; f < files.size(); ++f) {
        ConstantInliner inliner(files[f].c_str(), files[f].size(), TraceSink::discard());
        inliner.collect_constants();
        index.add_declared(examine_file(files[f].c_str(), inliner.defs, f));
    }
    for (size_t i = 0; i < files.size(); ++i) {
        const size_t f = reverse_merge ? files.size() - 1 - i : i;
        ConstantInliner inliner(files[f].c_str(), files[f].size(), TraceSink::discard());
        inliner.collect_constants();
        index.add_uses(index.find_uses(files[f].c_str(), inliner.defs, f));
    }
    ConstantInliner inliner(files[0].c_str(), files[0].size(), TraceSink::discard());
    inliner.collect_constants();
    const FileFacts facts = examine_file(files[0].c_str(), inliner.defs, 0);
    std::vector<KeptConstant> needed = needed_constants(facts, &index, world);
    inliner.remove_records(records_kept(facts, needed));
    RunResult result;
    inliner.run(result.output);
    for (const KeptConstant& k : needed) {
        result.kept.push_back(k.name + ":" + reason_name(k.reason) + ":" + k.place.token + "@" +
                              std::to_string(k.place.file) + ":" + std::to_string(k.line) + "/" +
                              std::to_string(k.place.line));
    }
    return result;
}

struct Case {
    const char* what;
    std::vector<std::string> files;
    std::vector<std::string> kept;
    std::string output;
    World world = OPEN_WORLD;
};

const std::string OTHER = "class O {\n  int f() { return 0; }\n}\n";
const std::string MAX_DECL = "class A {\n  public static final int MAX = 5;\n  int m = MAX;\n}\n";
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
    {"declared and used in another file: kept",
     {MAX_DECL, "class B {\n  public static final int MAX = 6;\n  int m = MAX;\n}\n"},
     {"MAX:elsewhere:MAX@1:2/3"},
     MAX_DECL},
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
     {"class A {\n  private final int S = 13;\n  private final int S = 13;\n  int x = S;\n}\n"},
     {},
     "class A {\n  int x = 13;\n}\n"},
    {"a declaration on the line of a kept one stays, and so do its other records",
     {"class A {\n  public final int K = 1; private final int L = 2;\n  private final int L = 2;\n"
      "  int x = K + L;\n}\n",
      "class B { int y = A.K; }\n"},
     {"K:elsewhere:A.K@1:2/1", "L:line:K@0:2/2"},
     "class A {\n  public final int K = 1; private final int L = 2;\n  private final int L = 2;\n"
     "  int x = K + L;\n}\n"},
    {"other constants are still inlined beside a kept one",
     {"class A {\n  public final int K = 1;\n  private final int L = 2;\n  int x = K + L;\n}\n",
      "class B { int y = A.K; }\n"},
     {"K:elsewhere:A.K@1:2/1"},
     "class A {\n  public final int K = 1;\n  int x = K + 2;\n}\n"},
};

// Each row's files analysed as one run: the constants kept and the first file's output.
template <size_t N>
void expect_rows(const Case (&cases)[N]) {
    for (const Case& c : cases) {
        const RunResult result = analyse(c.files, c.world);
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
     {"interface A {\n  class B {\n    final int MAX = 5;\n  }\n}\n"},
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
    expect_rows(KEPT_CASES);
}

// The first use reported is the first in path order, whatever order the files'
// uses are merged in (workers finish in any order).
TEST(CrossFile, FirstUseInPathOrder) {
    const std::vector<std::string> files = {MAX_DECL, "class B {\n\n int x = A.MAX; }\n",
                                            "class C { int y = MAX; }\n"};
    const std::vector<std::string> expected = {"MAX:elsewhere:A.MAX@1:2/3"};
    EXPECT_EQ(analyse(files, OPEN_WORLD).kept, expected);
    EXPECT_EQ(analyse(files, OPEN_WORLD, true).kept, expected);
}

// Each record's modifiers are the words written before its type, in their order, and
// its line is the line of its name: "NAME:line:modifiers" for each record.
TEST(CrossFile, ModifiersAsWritten) {
    const struct {
        const char* text;
        std::vector<std::string> records;
    } cases[] = {
        {"class A {\n  private static final int A = 1;\n}\n", {"A:2:private static final"}},
        {"class A {\n  final static private int B = 2;\n}\n", {"B:2:final static private"}},
        {"interface I {\n  final int C = 3;\n}\n", {"C:2:final"}},
        {"class A {\n  public final static int D = 4;\n  private final int E = 5;\n}\n",
         {"D:2:public final static", "E:3:private final"}},
        {"class A {\n  protected static final\n  int F = 6;\n}\n", {"F:3:protected static final"}},
    };
    for (const auto& c : cases) {
        ConstantInliner inliner(c.text, TraceSink::discard());
        inliner.collect_constants();
        std::vector<std::string> records;
        for (const FileConstant& constant : examine_file(c.text, inliner.defs, 0).constants) {
            records.push_back(constant.name + ":" + std::to_string(constant.name_line) + ":" +
                              constant.modifiers);
        }
        EXPECT_EQ(records, c.records) << c.text;
    }
}

// A use in the declaring file itself is no use by another file.
TEST(CrossFile, OwnUseIsNoOtherUse) {
    const std::vector<std::string> files = {MAX_DECL, "class B { A.MAX(); }\n"};
    UseIndex index;
    ConstantInliner inliner(files[0].c_str(), files[0].size(), TraceSink::discard());
    inliner.collect_constants();
    index.add_declared(examine_file(files[0].c_str(), inliner.defs, 0));
    index.add_uses(index.find_uses(files[0].c_str(), inliner.defs, 0));
    EXPECT_EQ(index.use_outside("MAX", 0), nullptr);
    const RecordTable<ConstantDef> none;
    index.add_uses(index.find_uses(files[1].c_str(), none, 1));
    ASSERT_NE(index.use_outside("MAX", 0), nullptr);
    EXPECT_EQ(index.use_outside("MAX", 0)->token, "A.MAX");
    EXPECT_EQ(index.use_outside("MAX", 1)->file, 0u);
}

}  // namespace
}  // namespace tovrin
