// The folders a user names: made where missing, resolved as far as they exist, and
// how they compare names; and standard input read whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "driver/folder.h"
#include "driver/source_text.h"
#include "posix_open_folder.h"
#include "posix_test_files.h"

namespace tovrin {
namespace {

using namespace testing_files;

// The test folder's path with its links followed (/tmp may be a link itself).
std::string real_path_of(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    EXPECT_NE(real, nullptr) << path;
    std::string found = real != nullptr ? real : "";
    std::free(real);
    return found;
}

// A folder holding a folder, a link to it, a file and a link that leads nowhere.
void lay_out(const Folder& folder) {
    ASSERT_EQ(mkdir((folder / "real").c_str(), 0755), 0);
    ASSERT_EQ(symlink("real", (folder / "link").c_str()), 0);
    put(folder / "file", "text");
    ASSERT_EQ(symlink("nowhere", (folder / "dangling").c_str()), 0);
}

// The folders of a named path are made where missing, through its links as named, and
// the folder is opened; a file or a link that leads nowhere in the way is "Not a
// directory". Each row: the path below the test folder, where the folder then stands
// (below it) or the failure's reason.
TEST(NamedFolder, MakesTheMissingFoldersOfAPathAndOpensIt) {
    struct Row {
        const char* path;
        const char* made;    // where the folder stands; nullptr where it fails
        const char* reason;  // why it fails
    };
    const Row rows[] = {
        {"a/b/c", "a/b/c", nullptr},
        {"real", "real", nullptr},
        {"link/new/deeper", "real/new/deeper", nullptr},
        {"a/../b/", "b", nullptr},
        {"file", nullptr, "Not a directory"},
        {"file/x", nullptr, "Not a directory"},
        {"dangling", nullptr, "Not a directory"},
        {"dangling/x", nullptr, "Not a directory"},
    };
#ifdef TOVRIN_EMULATED_TESTS
    // qemu-user opens "/" as its sysroot: a walk from it makes the path anew there,
    // apart from the folder the test laid out.
    GTEST_SKIP() << "\"/\" is the emulator's sysroot";
#endif
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        Folder folder;
        lay_out(folder);
        FolderHandle made;
        const Failure failure = make_named_folder(folder / row.path, made);
        if (row.made == nullptr) {
            EXPECT_EQ(failure.reason(), row.reason);
            EXPECT_EQ(made, nullptr);
            EXPECT_TRUE(S_ISLNK(lstat_of(folder / "dangling").st_mode));
            EXPECT_EQ(folder.names().count("nowhere"), 0u);
            continue;
        }
        ASSERT_FALSE(failure.failed()) << failure.reason();
        ASSERT_NE(made, nullptr);
        struct stat opened {};
        ASSERT_EQ(fstat(made->fd, &opened), 0);
        const struct stat there = stat_of(folder / row.made);
        EXPECT_TRUE(S_ISDIR(there.st_mode));
        EXPECT_EQ(opened.st_ino, there.st_ino);
        EXPECT_EQ(opened.st_dev, there.st_dev);
        EXPECT_TRUE(S_ISLNK(lstat_of(folder / "link").st_mode));
    }
}

// A named path is made absolute, its existing part followed through its links, and the
// rest appended by the names alone; whether it exists and is a folder is told with it.
TEST(NamedFolder, ResolvesAPathAsFarAsItExists) {
    struct Row {
        const char* path;      // below the test folder
        const char* resolved;  // below the test folder's real path ("" is that path)
        bool exists;
        bool folder;
    };
    const Row rows[] = {
        {"real", "/real", true, true},
        {"link", "/real", true, true},
        {"link/", "/real", true, true},
        {"link/..", "", true, true},
        {"file", "/file", true, false},
        {"link/new/../x", "/real/x", false, false},
        {"missing/a/./b", "/missing/a/b", false, false},
        {"dangling/x", "/dangling/x", false, false},
        {"file/x", "/file/x", false, false},
    };
    Folder folder;
    lay_out(folder);
    const std::string base = real_path_of(folder / ".");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        const ResolvedPath resolved = resolve_named_path(folder / row.path);
        EXPECT_EQ(resolved.path, base + row.resolved);
        EXPECT_EQ(resolved.exists, row.exists);
        EXPECT_EQ(resolved.folder, row.folder);
    }
    // A relative path lies in the current folder.
    const ResolvedPath here = resolve_named_path("no-such-name/x");
    EXPECT_EQ(here.path, real_path_of(".") + "/no-such-name/x");
    EXPECT_FALSE(here.exists);
}

#ifdef __linux__
// A folder without the case-folding flag, as every folder of the test's file system
// is, tells names apart by case, and so does a path not made yet below it.
TEST(NamedFolder, TellsNamesApartByCaseInAFolderWithoutCaseFolding) {
    Folder folder;
    lay_out(folder);
    for (const char* path : {"real", "link", "missing/deeper"}) {
        EXPECT_FALSE(names_ignore_case(folder / path)) << path;
    }
}
#endif

// Standard input is read whole from where it stands, zero bytes kept where asked; a
// folder there is not read.
TEST(StandardInput, IsReadWholeFromWhereItStands) {
    Folder folder;
    const std::string text("skipped\na\nb\0c\n", 14);
    put(folder / "list", text);
    const int saved = dup(STDIN_FILENO);
    ASSERT_GE(saved, 0);
    const int list = open((folder / "list").c_str(), O_RDONLY);
    ASSERT_EQ(lseek(list, 8, SEEK_SET), 8);
    ASSERT_EQ(dup2(list, STDIN_FILENO), STDIN_FILENO);
    SourceText read;
    read.keep_zero_bytes();
    const SourceText::Status status = read.read_standard_input();
    const int directory = open((folder / ".").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(dup2(directory, STDIN_FILENO), STDIN_FILENO);
    SourceText from_folder;
    const SourceText::Status folder_status = from_folder.read_standard_input();
    ASSERT_EQ(dup2(saved, STDIN_FILENO), STDIN_FILENO);
    close(saved);
    close(list);
    close(directory);
    ASSERT_EQ(status, SourceText::READ_OK);
    EXPECT_EQ(std::string(read.data(), read.size()), text.substr(8));
    EXPECT_EQ(folder_status, SourceText::READ_FAILED);
    EXPECT_STREQ(from_folder.failure().doing(), "read");
}

}  // namespace
}  // namespace tovrin
