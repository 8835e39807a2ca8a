#include "inliner/file_examination.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inliner/constant_inliner.h"

namespace tovrin {
namespace {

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

}  // namespace
}  // namespace tovrin
