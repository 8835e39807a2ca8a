#include "driver/path_join.h"

#include <gtest/gtest.h>

#include <string>

namespace tovrin {
namespace {

// One separator between a folder and a name, whatever the folder ends with; an empty
// part leaves the other as it stands.
TEST(PathJoin, PutsOneSeparatorBetweenFolderAndName) {
    const struct {
        const char* folder;
        const char* name;
        const char* path;
    } cases[] = {
        {"out", "a/App.java", "out/a/App.java"},
        {"out/", "a/App.java", "out/a/App.java"},
        {"/", "tmp", "/tmp"},
        {"/work/src", "App.java", "/work/src/App.java"},
        {"", "App.java", "App.java"},
        {"out/", "", "out/"},
        {"out", "", "out"},
        {"", "", ""},
        {".", "p", "./p"},
#ifdef _WIN32
        {"C:\\out\\", "a", "C:\\out\\a"},
        {"C:/", "a", "C:/a"},
#else
        // "\" is a byte a name may hold.
        {"out\\", "a", "out\\/a"},
#endif
    };
    for (const auto& c : cases) {
        EXPECT_EQ(joined_path(c.folder, c.name), c.path) << c.folder << " + " << c.name;
    }
}

// A Windows path in UTF-16 takes "\", and either separator ends its folder.
TEST(PathJoin, JoinsAWindowsPathWithABackslash) {
    const struct {
        const wchar_t* folder;
        const wchar_t* name;
        const wchar_t* path;
    } cases[] = {
        {L"\\\\?\\C:\\out", L"A.java.tmp", L"\\\\?\\C:\\out\\A.java.tmp"},
        {L"\\\\?\\C:\\", L"A.java", L"\\\\?\\C:\\A.java"},
        {L"C:/out/", L"A.java", L"C:/out/A.java"},
        {L"", L"A.java", L"A.java"},
        {L"C:\\out", L"", L"C:\\out"},
    };
    for (const auto& c : cases) EXPECT_EQ(joined_path(c.folder, c.name), std::wstring(c.path));
}

}  // namespace
}  // namespace tovrin
