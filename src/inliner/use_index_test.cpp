#include "inliner/use_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inliner/constant_inliner.h"
#include "inliner/file_examination.h"

namespace tovrin {
namespace {

const std::string MAX_DECL = "class A {\n  public static final int MAX = 5;\n  int m = MAX;\n}\n";

// The uses a text makes of the index's names, found in the walk of its examination.
std::vector<FoundUse> uses_in(const UseIndex& index, const std::string& text,
                              const RecordTable<ConstantDef>& defs, size_t file) {
    UseSearch search(index, text.c_str(), defs, file);
    (void)examine_file(text.c_str(), defs, file, &search);
    return search.take_uses();
}

// A use in the declaring file itself is no use by another file.
TEST(CrossFile, OwnUseIsNoOtherUse) {
    const std::vector<std::string> files = {MAX_DECL, "class B { A.MAX(); }\n"};
    UseIndex index;
    ConstantInliner inliner(files[0].c_str(), files[0].size(), TraceSink::discard());
    inliner.collect_constants();
    index.note_names({"MAX"});
    index.add_declared(examine_file(files[0].c_str(), inliner.defs, 0));
    index.add_uses(uses_in(index, files[0], inliner.defs, 0));
    index.seal();
    const auto any = [](const NamePlace&) { return true; };
    EXPECT_EQ(index.use_outside("MAX", 0, any), nullptr);
    const RecordTable<ConstantDef> none;
    index.add_uses(uses_in(index, files[1], none, 1));
    ASSERT_NE(index.use_outside("MAX", 0, any), nullptr);
    EXPECT_EQ(index.use_outside("MAX", 0, any)->token, "A.MAX");
    EXPECT_EQ(index.use_outside("MAX", 1, any)->file, 0u);
    // The uses the caller says cannot mean the constant are passed.
    EXPECT_EQ(index.use_outside("MAX", 0, [](const NamePlace& p) { return p.token != "A.MAX"; }),
              nullptr);
}

}  // namespace
}  // namespace tovrin
