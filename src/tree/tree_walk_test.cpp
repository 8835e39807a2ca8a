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

// A --files-from list's bytes make its names: one a line, a carriage return before a
// line end taken off, or each ending in a zero byte; empty names are left out and the
// last name needs no end. The names are added after those given.
TEST(TreeWalk, ReadsTheNamesOfAList) {
    struct Case {
        std::string list;
        bool nul_separated;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"", false, {"given"}},
        {"a\nb/c.java\n", false, {"given", "a", "b/c.java"}},
        {"a\r\n\n\nlast", false, {"given", "a", "last"}},
        {"in\rside\r\r\n", false, {"given", "in\rside\r"}},
        {std::string("a b\0c\nd\0\0", 9), true, {"given", "a b", "c\nd"}},
        {std::string("x\r\0y", 4), true, {"given", "x\r", "y"}},
        {std::string("a\0b\n", 4), false, {"given", std::string("a\0b", 3)}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names{"given"};
        read_name_list(c.list, c.nul_separated, names);
        EXPECT_EQ(names, c.names) << c.list;
    }
}

}  // namespace
}  // namespace tovrin
