#include "tree/tree_walk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tovrin {
namespace {

// A path's key is its lexically normal form whether or not it is taken as it stands:
// plain paths, and those with every part that normalizing changes or that a system
// may read otherwise.
TEST(PathKey, IsTheLexicallyNormalForm) {
    std::vector<std::string> paths = {"a.java",
                                      "src/a/B.java",
                                      "/abs/B.java",
                                      ".hidden/x.java",
                                      "..x/...y/z..",
                                      "a/./b",
                                      "./a",
                                      "a/.",
                                      ".",
                                      "..",
                                      "a/../b",
                                      "../a",
                                      "a/..",
                                      "a//b",
                                      "//a/b",
                                      "/",
                                      "a/",
                                      "a\\b",
                                      "C:a",
                                      "C:/a",
                                      "",
                                      "\xc3\xa9/x",
                                      "/./a",
                                      "/../a"};
#ifndef _WIN32
    // Windows names are UTF-8 made from its wide names; elsewhere any byte may stand.
    paths.push_back("a/\xff");
#endif
    for (const std::string& path : paths) {
        const std::string normal =
            std::filesystem::u8path(path).lexically_normal().generic_u8string();
        EXPECT_EQ(path_key(path), normal) << "path \"" << path << "\"";
    }
}

}  // namespace
}  // namespace tovrin
