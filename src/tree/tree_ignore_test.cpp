#include "tree/tree_ignore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "driver/run_command.h"

namespace tovrin {
namespace {

namespace fs = std::filesystem;

struct GlobCase {
    const char* glob;
    const char* text;
    bool matches;
};

// wildmatch's cases that tell "*", "**", classes and escapes apart.
TEST(GlobMatches, AsGitsWildmatchWithPathnames) {
    const GlobCase cases[] = {
        {"*.java", "A.java", true},
        {"*.java", "a/A.java", false},
        {"a/*", "a/b", true},
        {"a/*", "a/b/c", false},
        {"a/**", "a/b/c", true},
        {"a/**", "a", false},
        {"**/c", "c", true},
        {"**/c", "a/b/c", true},
        {"a/**/c", "a/c", true},
        {"a/**/c", "a/x/y/c", true},
        {"a/**/c", "ab/c", false},
        {"a**c", "abc", true},
        {"a**c", "a/c", false},
        {"?.java", "A.java", true},
        {"?", "/", false},
        {"[ab].java", "b.java", true},
        {"[!ab].java", "b.java", false},
        {"[a-c]x", "bx", true},
        {"[]]", "]", true},
        {"[a", "[a", true},
        {"\\*", "*", true},
        {"\\*", "x", false},
        {"a[/]b", "a/b", false},
        {"", "", true},
    };
    for (const GlobCase& c : cases) {
        EXPECT_EQ(glob_matches(c.glob, c.text), c.matches) << c.glob << " against " << c.text;
    }
}

// The folders and files of the tree the patterns are held to.
const std::vector<std::string> FOLDERS = {"a",     "a/b",     "a/b/c", "sub",       "sub/a",
                                          "sub/x", "sub/x/b", "build", "build/gen", "a/sub"};
const std::vector<std::string> FILES = {
    "x.java",      "y.java",       "a/x.java",     "a/b/x.java",     "a/b/c/y.java",
    "a/b/c/x.txt", "sub/x.java",   "sub/a/x.java", "sub/x/b/y.java", "build/gen/Z.java",
    "build.java",  "a/sub/x.java", "sub/x/y.java"};

// Patterns of every kind: anchored, directory-only, negated, "**", classes.
const std::vector<std::string> ROOT_PATTERNS = {
    "x.java", "/x.java", "a/",          "a",         "!a/b/",        "!x.java",    "b/",
    "**/b",   "a/**",    "a/**/y.java", "*.java",    "!*.java",      "sub/a",      "/b",
    "**/c/",  "build/",  "!build/gen/", "[xy].java", "?.java",       "a/*/x.java", "a/b/*",
    "!a/b/c", "!a/",     "sub/**/b/",   "*.txt",     "!/sub/x.java", "#x.java",    "\\!x"};
// Patterns of the nested sub/.gitignore.
const std::vector<std::string> NESTED_PATTERNS = {"a/",      "x.java",    "/x/", "!b/",
                                                  "!x.java", "**/y.java", "/a",  "!/x/y.java"};

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Generated sets of patterns, in a .gitignore at the root and one in sub/, set aside as
// `git check-ignore --no-index` tells for every folder and file of the tree.
TEST(IgnorePatterns, AgreeWithGitCheckIgnore) {
    const fs::path root =
        fs::temp_directory_path() / ("tovrin_ignore_" + std::to_string(std::random_device{}()));
    fs::create_directories(root);
    const CommandResult init = run_command({"git", "init", "-q", root.u8string()});
    if (!init.succeeded()) {
        fs::remove_all(root);
        GTEST_SKIP() << "git cannot be run here";
    }
    for (const std::string& folder : FOLDERS) fs::create_directories(root / folder);
    for (const std::string& file : FILES) std::ofstream(root / file) << "class X {}\n";
    std::vector<std::string> paths = FOLDERS;
    paths.insert(paths.end(), FILES.begin(), FILES.end());
    const std::set<std::string> folders(FOLDERS.begin(), FOLDERS.end());

    std::mt19937 random(35);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::string> top;
        std::vector<std::string> nested;
        const size_t top_count = 1 + random() % 4;
        for (size_t k = 0; k < top_count; ++k)
            top.push_back(ROOT_PATTERNS[random() % ROOT_PATTERNS.size()]);
        const size_t nested_count = random() % 3;
        for (size_t k = 0; k < nested_count; ++k) {
            nested.push_back(NESTED_PATTERNS[random() % NESTED_PATTERNS.size()]);
        }
        std::ofstream(root / ".gitignore", std::ios::binary) << joined(top);
        std::ofstream(root / "sub/.gitignore", std::ios::binary) << joined(nested);

        std::vector<std::string> command = {
            "git",        "-C", root.u8string(), "-c", "core.excludesFile=", "check-ignore",
            "--no-index", "--"};
        command.insert(command.end(), paths.begin(), paths.end());
        const CommandResult git = run_command(command);
        ASSERT_FALSE(git.failure.failed());
        ASSERT_TRUE(git.status == 0 || git.status == 1) << "git check-ignore: " << git.status;
        std::set<std::string> ignored;
        for (size_t at = 0; at < git.output.size();) {
            const size_t end = git.output.find('\n', at);
            ignored.insert(git.output.substr(at, end - at));
            at = end + 1;
        }

        IgnorePatterns patterns;
        patterns.add("", joined(top));
        patterns.add("sub", joined(nested));
        for (const std::string& path : paths) {
            EXPECT_EQ(patterns.excludes(path, folders.count(path) != 0), ignored.count(path) != 0)
                << path << " with .gitignore:\n"
                << joined(top) << "and sub/.gitignore:\n"
                << joined(nested);
        }
    }
    fs::remove_all(root);
}

// A pattern's line read as git reads it: comments, blanks at the end, escapes.
TEST(IgnorePatterns, ReadLinesAsGitDoes) {
    IgnorePatterns patterns;
    patterns.add("", "# x.java\n\n   \nA.java   \r\n\\#B.java\n\\!C.java\n");
    EXPECT_FALSE(patterns.excludes("x.java", false));
    EXPECT_FALSE(patterns.excludes("# x.java", false));
    EXPECT_TRUE(patterns.excludes("A.java", false));
    EXPECT_TRUE(patterns.excludes("#B.java", false));
    EXPECT_TRUE(patterns.excludes("!C.java", false));
    EXPECT_TRUE(IgnorePatterns().empty());
}

}  // namespace
}  // namespace tovrin
