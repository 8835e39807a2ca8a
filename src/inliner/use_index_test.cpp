#include "inliner/use_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inliner/constant_inliner.h"
#include "inliner/file_examination.h"

namespace tovrin {
namespace {

const std::string MAX_DECL = "class A {\n  public static final int MAX = 5;\n  int m = MAX;\n}\n";

// A use in the declaring file itself is no use by another file.
TEST(CrossFile, OwnUseIsNoOtherUse) {
    const std::vector<std::string> files = {MAX_DECL, "class B { A.MAX(); }\n"};
    UseIndex index;
    ConstantInliner inliner(files[0].c_str(), files[0].size(), TraceSink::discard());
    inliner.collect_constants();
    index.add_declared(examine_file(files[0].c_str(), inliner.defs, 0));
    index.add_uses(index.find_uses(files[0].c_str(), inliner.defs, 0));
    const auto any = [](const NamePlace&) { return true; };
    EXPECT_EQ(index.use_outside("MAX", 0, any), nullptr);
    const RecordTable<ConstantDef> none;
    index.add_uses(index.find_uses(files[1].c_str(), none, 1));
    ASSERT_NE(index.use_outside("MAX", 0, any), nullptr);
    EXPECT_EQ(index.use_outside("MAX", 0, any)->token, "A.MAX");
    EXPECT_EQ(index.use_outside("MAX", 1, any)->file, 0u);
    // The uses the caller says cannot mean the constant are passed.
    EXPECT_EQ(index.use_outside("MAX", 0, [](const NamePlace& p) { return p.token != "A.MAX"; }),
              nullptr);
}

}  // namespace
}  // namespace tovrin
