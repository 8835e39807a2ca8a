#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <set>
#include <string>

#include "driver/output_file.h"
#include "posix_interrupts.h"
#include "posix_output_state.h"
#include "posix_test_files.h"

namespace tovrin {
namespace {

using namespace testing_files;

// Output routes that replace the path by a new file, with the system's unnamed file
// and with a named one: nothing is seen at the path before the commit, and only the
// path afterwards.
class Replacement : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { allow_unnamed_files(GetParam()); }
    void TearDown() override { allow_unnamed_files(true); }
};

TEST_P(Replacement, NewOutputAppearsOnlyWhenCommitted) {
    Folder folder;
    put(folder / "In.java", "in");
    OutputFile output;
    ASSERT_FALSE(
        output.open((folder / "Out.java").c_str(), identity_of(folder / "In.java")).failed());
    EXPECT_EQ(folder.names().count("Out.java"), 0u);
    ASSERT_FALSE(output.commit(RESULT).failed());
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
        ASSERT_FALSE(abandoned.open((folder / "Out.java").c_str(), identity_of(folder / "In.java"))
                         .failed());
    }
    EXPECT_EQ(get(folder / "Out.java"), "old content, longer than the new\n");
    EXPECT_EQ(folder.names(), (std::set<std::string>{"In.java", "Out.java"}));

    OutputFile output;
    ASSERT_FALSE(
        output.open((folder / "Out.java").c_str(), identity_of(folder / "In.java")).failed());
    ASSERT_FALSE(output.commit(RESULT).failed());
    EXPECT_EQ(get(folder / "Out.java"), "new text\n");
    EXPECT_EQ(stat_of(folder / "Out.java").st_mode & 07777, 0640u);
    EXPECT_EQ(folder.names(), (std::set<std::string>{"In.java", "Out.java"}));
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
            if (output.open((folder / "Out.java").c_str(), identity_of(folder / "In.java"))
                    .failed())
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
        ASSERT_FALSE(
            output.open((folder / "d/Out.java").c_str(), identity_of(folder / "In.java")).failed());
        const std::string moved = swap_folder ? folder / "old" : folder / "d/Moved.java";
        ASSERT_EQ(
            rename((swap_folder ? folder / "d" : folder / "d/Out.java").c_str(), moved.c_str()), 0);
        ASSERT_EQ(symlink((folder / (swap_folder ? "prot" : "prot/Out.java")).c_str(),
                          (folder / (swap_folder ? "d" : "d/Out.java")).c_str()),
                  0);
        ASSERT_FALSE(output.commit(RESULT).failed());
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
        ASSERT_FALSE(
            output.open((folder / name).c_str(), identity_of(folder / "In.java")).failed());
        ASSERT_FALSE(output.commit(RESULT).failed());
        EXPECT_EQ(get(folder / name), "new text\n");
        EXPECT_EQ(folder.names(), (std::set<std::string>{"In.java", name}));
    }
}

// Where each kind of output path leads, the result in every file it should reach and
// nowhere else, with what must hold before the commit and after it.
struct Route {
    const char* what;
    std::function<void(const Folder&)> lay_out;  // beside In.java, the input
    const char* output;
    std::set<std::string> names_before;         // the folder until the commit, if given
    std::map<std::string, std::string> before;  // contents until the commit
    std::map<std::string, std::string> after;   // contents once committed
    std::function<void(const Folder&)> also;    // what else holds once committed
};

void in_file(const Folder& folder) {
    put(folder / "In.java", "in");
}

const Route ROUTES[] = {
    {"a symbolic link stays and its target is replaced",
     [](const Folder& folder) {
         in_file(folder);
         put(folder / "Target.java", "old");
         ASSERT_EQ(symlink("Target.java", (folder / "Link.java").c_str()), 0);
     },
     "Link.java",
     {},
     {{"Target.java", "old"}},
     {{"Target.java", "new text\n"}},
     [](const Folder& folder) { EXPECT_TRUE(S_ISLNK(lstat_of(folder / "Link.java").st_mode)); }},
    // A file with another hard link is written in place, so that both names see the
    // result; it is emptied only when the result is ready.
    {"a second hard link sees the result",
     [](const Folder& folder) {
         in_file(folder);
         put(folder / "Out.java", "old content\n");
         ASSERT_EQ(link((folder / "Out.java").c_str(), (folder / "Other.java").c_str()), 0);
     },
     "Out.java",
     {},
     {{"Out.java", "old content\n"}},
     {{"Other.java", "new text\n"}},
     [](const Folder& folder) {
         EXPECT_EQ(stat_of(folder / "Other.java").st_ino, stat_of(folder / "Out.java").st_ino);
     }},
    // The input itself is always replaced by a new file, under any name.
    {"the input under another link is replaced, not written over",
     [](const Folder& folder) {
         put(folder / "In.java", "old");
         ASSERT_EQ(link((folder / "In.java").c_str(), (folder / "Hard.java").c_str()), 0);
     },
     "Hard.java",
     {},
     {},
     {{"Hard.java", "new text\n"}, {"In.java", "old"}},
     [](const Folder&) {}},
    {"a dangling symbolic link gets its target made at commit",
     [](const Folder& folder) {
         in_file(folder);
         ASSERT_EQ(symlink("Target.java", (folder / "Link.java").c_str()), 0);
     },
     "Link.java",
     {"In.java", "Link.java"},
     {},
     {{"Target.java", "new text\n"}},
     [](const Folder&) {}},
};

TEST_P(Replacement, EachRouteLeadsTheResultWhereItBelongs) {
    for (const Route& route : ROUTES) {
        SCOPED_TRACE(route.what);
        Folder folder;
        route.lay_out(folder);
        OutputFile output;
        ASSERT_FALSE(
            output.open((folder / route.output).c_str(), identity_of(folder / "In.java")).failed());
        // A named new file stands beside them until the commit; an unnamed one does not.
        if (GetParam() && !route.names_before.empty()) {
            EXPECT_EQ(folder.names(), route.names_before);
        }
        for (const auto& [name, content] : route.before)
            EXPECT_EQ(get(folder / name), content) << name;
        ASSERT_FALSE(output.commit(RESULT).failed());
        for (const auto& [name, content] : route.after)
            EXPECT_EQ(get(folder / name), content) << name;
        route.also(folder);
    }
}

INSTANTIATE_TEST_SUITE_P(OutputFile, Replacement, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Unnamed" : "Named");
                         });

}  // namespace
}  // namespace tovrin
