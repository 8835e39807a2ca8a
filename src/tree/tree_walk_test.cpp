#include "tree/tree_walk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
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

// A listing as its files' paths, places, roles and identities, and its errors.
std::vector<std::string> shown_listing(const TreeListing& listing) {
    std::vector<std::string> shown;
    for (const TreeFile& file : listing.files) {
        shown.push_back(file.path + " -> " + file.relative + " role " + std::to_string(file.role) +
                        " given " + std::to_string(file.given) + " file " +
                        std::to_string(file.identity.index));
    }
    for (const ListingError& error : listing.errors)
        shown.push_back(error.path + ": " + error.reason);
    return shown;
}

// The folders are listed on several threads and the listing is the one a single
// thread makes: the same files in path order with the same places and roles, and the
// same errors, for a tree wide and deep enough that threads take folders of each
// other's, with hidden folders, files that are no Java, links, and files reached by
// more than one name.
TEST(TreeWalk, ListsAlikeOnAnyNumberOfThreads) {
    namespace fs = std::filesystem;
    const fs::path root =
        fs::temp_directory_path() / ("tovrin-walk-" + std::to_string(std::random_device{}()));
    fs::remove_all(root);
    for (int a = 0; a < 6; ++a) {
        for (int b = 0; b < 5; ++b) {
            const fs::path folder = root / ("p" + std::to_string(a)) / ("q" + std::to_string(b));
            fs::create_directories(folder / "r");
            for (const char* name : {"A.java", "b.txt", "r/C.java", "r/.D.java"}) {
                std::ofstream(folder / name) << name;
            }
        }
    }
    fs::create_directories(root / ".hidden" / "x");
    std::ofstream(root / ".hidden" / "x" / "H.java") << "H";
    std::error_code ignored;
    fs::create_directory_symlink(root / "p0", root / "link", ignored);
    fs::create_symlink(root / "p0" / "q0" / "A.java", root / "p1" / "L.java", ignored);
    const std::vector<std::string> paths = {root.u8string(), (root / "p2").u8string(),
                                            (root / "p3" / "q1" / "A.java").u8string()};
    for (const OtherFiles others : {JAVA_FILES_ONLY, OTHER_FILES_TOO}) {
        for (const NamesOfOneFile names : {NAME_ONCE, NAME_EACH}) {
            const TreeListing alone = list_files(paths, PLACE_IN_FOLDER_GIVEN, names, others, 1);
            // Each of the 30 deepest folders' C.java, and with OTHER_FILES_TOO its b.txt.
            EXPECT_GE(alone.files.size(), others == OTHER_FILES_TOO ? 60u : 30u);
            for (const unsigned workers : {2u, 3u, 8u}) {
                EXPECT_EQ(
                    shown_listing(list_files(paths, PLACE_IN_FOLDER_GIVEN, names, others, workers)),
                    shown_listing(alone))
                    << workers << " threads";
            }
        }
    }
    fs::remove_all(root);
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
