#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "driver/platform.h"
#include "posix_interrupts.h"

namespace tovrin {
namespace {

// A fresh folder, removed with what it holds at the end of the test.
class Folder {
public:
    Folder() {
        char pattern[] = "/tmp/tovrin_output_XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~Folder() { (void)!std::system(("rm -rf '" + path_ + "'").c_str()); }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    std::set<std::string> names() const {
        std::set<std::string> found;
        DIR* dir = opendir(path_.c_str());
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") found.insert(name);
        }
        closedir(dir);
        return found;
    }

private:
    std::string path_;
};

void put(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

std::string get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

struct stat stat_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st;
}

struct stat lstat_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

FileIdentity identity_of(const std::string& path) {
    const struct stat st = stat_of(path);
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
            S_ISREG(st.st_mode)};
}

const std::vector<std::string_view> RESULT = {{"new ", 4}, {"", 0}, {"text\n", 5}};

// Output routes that replace the path by a new file, with the system's unnamed file
// and with a named one: nothing is seen at the path before the commit, and only the
// path afterwards.
class Replacement : public ::testing::TestWithParam<bool> {};

TEST_P(Replacement, NewOutputAppearsOnlyWhenCommitted) {
    Folder folder;
    put(folder / "In.java", "in");
    OutputFile output;
    output.allow_unnamed(GetParam());
    ASSERT_TRUE(output.open((folder / "Out.java").c_str(), identity_of(folder / "In.java")));
    EXPECT_EQ(folder.names().count("Out.java"), 0u);
    ASSERT_TRUE(output.commit(RESULT));
    EXPECT_EQ(get(folder / "Out.java"), "new text\n");
    EXPECT_EQ(folder.names(), (std::set<std::string>{"In.java", "Out.java"}));
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(stat_of(folder / "Out.java").st_mode & 0777, 0666 & ~mask);
}

TEST_P(Replacement, ExistingOutputKeepsItsContentUntilCommittedAndItsModeAfter) {
    Folder folder;
    put(folder / "In.java", "in");
    put(folder / "Out.java", "old content, longer than the new\n");
    chmod((folder / "Out.java").c_str(), 0640);
    {
        OutputFile abandoned;  // a run that fails before its result is complete
        abandoned.allow_unnamed(GetParam());
        ASSERT_TRUE(abandoned.open((folder / "Out.java").c_str(), identity_of(folder / "In.java")));
    }
    EXPECT_EQ(get(folder / "Out.java"), "old content, longer than the new\n");
    EXPECT_EQ(folder.names(), (std::set<std::string>{"In.java", "Out.java"}));

    OutputFile output;
    output.allow_unnamed(GetParam());
    ASSERT_TRUE(output.open((folder / "Out.java").c_str(), identity_of(folder / "In.java")));
    ASSERT_TRUE(output.commit(RESULT));
    EXPECT_EQ(get(folder / "Out.java"), "new text\n");
    EXPECT_EQ(stat_of(folder / "Out.java").st_mode & 07777, 0640u);
    EXPECT_EQ(folder.names(), (std::set<std::string>{"In.java", "Out.java"}));
}

TEST_P(Replacement, SymbolicLinkStaysAndItsTargetIsReplaced) {
    Folder folder;
    put(folder / "In.java", "in");
    put(folder / "Target.java", "old");
    ASSERT_EQ(symlink("Target.java", (folder / "Link.java").c_str()), 0);
    OutputFile output;
    output.allow_unnamed(GetParam());
    ASSERT_TRUE(output.open((folder / "Link.java").c_str(), identity_of(folder / "In.java")));
    ASSERT_TRUE(output.commit(RESULT));
    struct stat link {};
    ASSERT_EQ(lstat((folder / "Link.java").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    EXPECT_EQ(get(folder / "Target.java"), "new text\n");
}

// An interrupt while the new file has a name removes it, and ends the process with
// the signal itself.
TEST_P(Replacement, InterruptRemovesTheNewFile) {
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ}) {
        Folder folder;
        put(folder / "In.java", "in");
        put(folder / "Out.java", "old");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            (void)signal(signal_number, SIG_DFL);
            install_interrupt_cleanup();
            OutputFile output;
            output.allow_unnamed(GetParam());
            if (!output.open((folder / "Out.java").c_str(), identity_of(folder / "In.java")))
                _exit(3);
            (void)raise(signal_number);
            _exit(4);  // not reached: the signal ends the process
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << signal_number << ", status " << status;
        EXPECT_EQ(WTERMSIG(status), signal_number);
        EXPECT_EQ(get(folder / "Out.java"), "old");
        EXPECT_EQ(folder.names(), (std::set<std::string>{"In.java", "Out.java"}));
    }
}

// The folder, or the file, swapped for a symbolic link between open and commit: the
// result goes to the folder opened, and the link's target is not touched.
TEST_P(Replacement, LinkSwappedInAfterOpenIsNotFollowed) {
    for (const bool swap_folder : {true, false}) {
        Folder folder;
        put(folder / "In.java", "in");
        ASSERT_EQ(mkdir((folder / "prot").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((folder / "d").c_str(), 0755), 0);
        put(folder / "prot/Out.java", "protected");
        ASSERT_EQ(chmod((folder / "prot/Out.java").c_str(), 0600), 0);
        put(folder / "d/Out.java", "old");
        ASSERT_EQ(chmod((folder / "d/Out.java").c_str(), 0666), 0);
        OutputFile output;
        output.allow_unnamed(GetParam());
        ASSERT_TRUE(output.open((folder / "d/Out.java").c_str(), identity_of(folder / "In.java")));
        const std::string moved = swap_folder ? folder / "old" : folder / "d/Moved.java";
        ASSERT_EQ(
            rename((swap_folder ? folder / "d" : folder / "d/Out.java").c_str(), moved.c_str()), 0);
        ASSERT_EQ(symlink((folder / (swap_folder ? "prot" : "prot/Out.java")).c_str(),
                          (folder / (swap_folder ? "d" : "d/Out.java")).c_str()),
                  0);
        ASSERT_TRUE(output.commit(RESULT));
        EXPECT_EQ(get(folder / "prot/Out.java"), "protected");
        EXPECT_EQ(stat_of(folder / "prot/Out.java").st_mode & 07777, 0600u);
        const std::string written = swap_folder ? folder / "old/Out.java" : folder / "d/Out.java";
        struct stat entry {};
        ASSERT_EQ(lstat(written.c_str(), &entry), 0);
        EXPECT_TRUE(S_ISREG(entry.st_mode)) << written;
        EXPECT_EQ(get(written), "new text\n");
        EXPECT_EQ(entry.st_mode & 07777, 0666u);
    }
}

// A name of 255 bytes, the longest there is, still leaves room for the new file's.
TEST_P(Replacement, LongestNameIsWritten) {
    Folder folder;
    put(folder / "In.java", "in");
    const std::string name = std::string(250, 'L') + ".java";
    for (const char* old : {"", "old"}) {
        if (*old != '\0') put(folder / name, old);
        OutputFile output;
        output.allow_unnamed(GetParam());
        ASSERT_TRUE(output.open((folder / name).c_str(), identity_of(folder / "In.java")));
        ASSERT_TRUE(output.commit(RESULT));
        EXPECT_EQ(get(folder / name), "new text\n");
        EXPECT_EQ(folder.names(), (std::set<std::string>{"In.java", name}));
    }
}

INSTANTIATE_TEST_SUITE_P(OutputFile, Replacement, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Unnamed" : "Named");
                         });

// A file with another hard link is written in place, so that both names see the
// result; it is emptied only when the result is ready.
TEST(OutputFile, SecondHardLinkSeesTheResult) {
    Folder folder;
    put(folder / "In.java", "in");
    put(folder / "Out.java", "old content\n");
    ASSERT_EQ(link((folder / "Out.java").c_str(), (folder / "Other.java").c_str()), 0);
    OutputFile output;
    ASSERT_TRUE(output.open((folder / "Out.java").c_str(), identity_of(folder / "In.java")));
    EXPECT_EQ(get(folder / "Out.java"), "old content\n");
    ASSERT_TRUE(output.commit(RESULT));
    EXPECT_EQ(get(folder / "Other.java"), "new text\n");
    EXPECT_EQ(stat_of(folder / "Other.java").st_ino, stat_of(folder / "Out.java").st_ino);
}

// The input itself is always replaced by a new file, under any name.
TEST(OutputFile, InputUnderAnotherLinkIsReplacedNotWrittenOver) {
    Folder folder;
    put(folder / "In.java", "old");
    ASSERT_EQ(link((folder / "In.java").c_str(), (folder / "Hard.java").c_str()), 0);
    OutputFile output;
    ASSERT_TRUE(output.open((folder / "Hard.java").c_str(), identity_of(folder / "In.java")));
    ASSERT_TRUE(output.commit(RESULT));
    EXPECT_EQ(get(folder / "Hard.java"), "new text\n");
    EXPECT_EQ(get(folder / "In.java"), "old");
}

TEST(OutputFile, DanglingSymbolicLinkGetsItsTargetMadeAtCommit) {
    Folder folder;
    put(folder / "In.java", "in");
    ASSERT_EQ(symlink("Target.java", (folder / "Link.java").c_str()), 0);
    OutputFile output;
    ASSERT_TRUE(output.open((folder / "Link.java").c_str(), identity_of(folder / "In.java")));
    EXPECT_EQ(folder.names(), (std::set<std::string>{"In.java", "Link.java"}));
    ASSERT_TRUE(output.commit(RESULT));
    EXPECT_EQ(get(folder / "Target.java"), "new text\n");
}

// A batch shows nothing at its paths before the commit, then every result: a new
// output, an existing one replaced with its mode kept, one held in place by a second
// hard link. A file whose path became a folder meanwhile fails alone, with its own
// reason.
TEST(OutputBatch, PutsEveryFileInPlaceAndTellsEachFailure) {
    Folder folder;
    put(folder / "In.java", "in");
    put(folder / "Old.java", "old\n");
    ASSERT_EQ(chmod((folder / "Old.java").c_str(), 0640), 0);
    put(folder / "Linked.java", "linked\n");
    ASSERT_EQ(link((folder / "Linked.java").c_str(), (folder / "Other.java").c_str()), 0);
    const FileIdentity input = identity_of(folder / "In.java");
    OutputBatch batch;
    for (const char* name : {"New.java", "Old.java", "Linked.java", "Taken.java"}) {
        ASSERT_TRUE(batch.add((folder / name).c_str(), input, RESULT)) << name;
    }
    EXPECT_EQ(folder.names(),
              (std::set<std::string>{"In.java", "Old.java", "Linked.java", "Other.java"}));
    EXPECT_EQ(get(folder / "Old.java"), "old\n");
    ASSERT_EQ(mkdir((folder / "Taken.java").c_str(), 0755), 0);
    put(folder / "Taken.java/Inner.java", "inner");
    std::vector<std::pair<size_t, int>> told;
    batch.commit([&](size_t k, bool placed) { told.push_back({k, placed ? 0 : errno}); });
    EXPECT_EQ(told, (std::vector<std::pair<size_t, int>>{{0, 0}, {1, 0}, {2, 0}, {3, EISDIR}}));
    EXPECT_TRUE(batch.idle());
    EXPECT_EQ(folder.names(), (std::set<std::string>{"In.java", "New.java", "Old.java",
                                                     "Linked.java", "Other.java", "Taken.java"}));
    for (const char* name : {"New.java", "Old.java", "Linked.java", "Other.java"}) {
        EXPECT_EQ(get(folder / name), "new text\n") << name;
    }
    EXPECT_EQ(stat_of(folder / "Old.java").st_mode & 07777, 0640u);
}

// Files sealed go in place at the next seal and are told of once their folder is
// synced, numbered across seals. Outputs after the first in a folder share its
// descriptor, yet a symbolic link there is still followed to the file it names.
TEST(OutputBatch, SealedFilesGoInPlaceAtTheNextSealAndLinksAreStillFollowed) {
    Folder folder;
    put(folder / "In.java", "in");
    put(folder / "Target.java", "old\n");
    ASSERT_EQ(symlink("Target.java", (folder / "Link.java").c_str()), 0);
    const FileIdentity input = identity_of(folder / "In.java");
    std::vector<size_t> told;
    const auto tell = [&](size_t n, bool placed) {
        EXPECT_TRUE(placed) << n;
        told.push_back(n);
    };
    OutputBatch batch;
    ASSERT_TRUE(batch.add((folder / "A.java").c_str(), input, RESULT));
    ASSERT_TRUE(batch.add((folder / "Link.java").c_str(), input, RESULT));
    batch.seal(tell);
    const std::set<std::string> before{"In.java", "Target.java", "Link.java"};
    EXPECT_EQ(folder.names(), before);
    EXPECT_EQ(get(folder / "Target.java"), "old\n");
    ASSERT_TRUE(batch.add((folder / "B.java").c_str(), input, RESULT));
    batch.seal(tell);
    EXPECT_EQ(get(folder / "A.java"), "new text\n");
    EXPECT_EQ(get(folder / "Target.java"), "new text\n");
    EXPECT_FALSE(batch.idle());
    batch.commit(tell);
    EXPECT_EQ(told, (std::vector<size_t>{0, 1, 2}));
    EXPECT_TRUE(batch.idle());
    EXPECT_EQ(get(folder / "B.java"), "new text\n");
    EXPECT_TRUE(S_ISLNK(lstat_of(folder / "Link.java").st_mode));
}

// An interrupt removes every temporary file noted, not only the last.
TEST(Interrupts, RemoveEveryNotedTemporary) {
    Folder folder;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        install_interrupt_cleanup();
        const int dir = open((folder / "").c_str(), O_RDONLY | O_DIRECTORY);
        for (const char* name : {".tovrin-aaaaaa", ".tovrin-bbbbbb", ".tovrin-cccccc"}) {
            InterruptsHeld held;
            close(openat(dir, name, O_WRONLY | O_CREAT | O_EXCL, 0600));
            if (note_temporary(dir, name) < 0) _exit(3);
        }
        {
            InterruptsHeld held;
            forget_temporary(1);  // put in place: not to be removed
        }
        (void)raise(SIGTERM);
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(folder.names(), (std::set<std::string>{".tovrin-bbbbbb"}));
}

// Holding the interrupts back leaves the signal mask as it was found: a signal the
// process started with blocked stays blocked.
TEST(InterruptsHeld, RestoresTheMaskFound) {
    sigset_t term, before, after;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    ASSERT_EQ(sigprocmask(SIG_BLOCK, &term, &before), 0);
    { InterruptsHeld held; }
    ASSERT_EQ(sigprocmask(SIG_SETMASK, &before, &after), 0);
    EXPECT_EQ(sigismember(&after, SIGTERM), 1);
    EXPECT_EQ(sigismember(&after, SIGINT), sigismember(&before, SIGINT));
}

}  // namespace
}  // namespace tovrin
