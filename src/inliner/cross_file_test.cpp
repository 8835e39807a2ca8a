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
    }
    return "?";
}

RunResult analyse(const std::vector<std::string>& files, bool reverse_merge = false) {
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
    std::vector<KeptConstant> needed = needed_constants(facts, &index);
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
};

const std::string OTHER = "class O {\n  int f() { return 0; }\n}\n";
const std::string MAX_DECL = "class A {\n  public static final int MAX = 5;\n  int m = MAX;\n}\n";
const std::string MAX_INLINED = "class A {\n  int m = 5;\n}\n";

const Case CASES[] = {
    {"nothing else names it: inlined", {MAX_DECL, OTHER}, {}, MAX_INLINED},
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
    {"declared, not used, in another file: inlined",
     {MAX_DECL, "class B {\n  public static final int MAX = 6;\n}\n"},
     {},
     MAX_INLINED},
    {"declared and used in another file: kept",
     {MAX_DECL, "class B {\n  public static final int MAX = 6;\n  int m = MAX;\n}\n"},
     {"MAX:elsewhere:MAX@1:2/3"},
     MAX_DECL},
    {"named only in a comment elsewhere: inlined",
     {MAX_DECL, "class B { // A.MAX\n /* MAX */ }\n"},
     {},
     MAX_INLINED},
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

TEST(CrossFile, DecidesWhatStays) {
    for (const Case& c : CASES) {
        const RunResult result = analyse(c.files);
        EXPECT_EQ(result.kept, c.kept) << c.what;
        EXPECT_EQ(result.output, c.output) << c.what;
    }
}

// The first use reported is the first in path order, whatever order the files'
// uses are merged in (workers finish in any order).
TEST(CrossFile, FirstUseInPathOrder) {
    const std::vector<std::string> files = {MAX_DECL, "class B {\n\n int x = A.MAX; }\n",
                                            "class C { int y = MAX; }\n"};
    const std::vector<std::string> expected = {"MAX:elsewhere:A.MAX@1:2/3"};
    EXPECT_EQ(analyse(files).kept, expected);
    EXPECT_EQ(analyse(files, true).kept, expected);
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
