#include "posix_interrupts.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>

#include "posix_test_files.h"

namespace tovrin {
namespace {

using testing_files::Folder;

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
