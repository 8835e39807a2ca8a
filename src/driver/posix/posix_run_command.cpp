// Another program run with posix_spawnp, its standard output read through a pipe.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "driver/run_command.h"
#include "posix_file_calls.h"

// Not every system's <unistd.h> declares it (macOS's does not).
extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace tovrin {

namespace {

// The spawn's attributes and file actions, freed however the start ends.
struct Spawn {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    bool ready = false;

    Spawn() {
        if (::posix_spawn_file_actions_init(&actions) != 0) return;
        if (::posix_spawnattr_init(&attributes) != 0) {
            ::posix_spawn_file_actions_destroy(&actions);
            return;
        }
        ready = true;
    }
    ~Spawn() {
        if (!ready) return;
        ::posix_spawn_file_actions_destroy(&actions);
        ::posix_spawnattr_destroy(&attributes);
    }
    Spawn(const Spawn&) = delete;
    Spawn& operator=(const Spawn&) = delete;
};

// The program starts as a program started from a shell would: no signal blocked, and
// the signals this process handles or ignores back at their defaults.
bool prepare(Spawn& spawn, int out_read, int out_write) {
    sigset_t none;
    sigset_t defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (const int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        sigaddset(&defaults, signal);
    }
    return ::posix_spawnattr_setsigmask(&spawn.attributes, &none) == 0 &&
           ::posix_spawnattr_setsigdefault(&spawn.attributes, &defaults) == 0 &&
           ::posix_spawnattr_setflags(&spawn.attributes,
                                      POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0 &&
           ::posix_spawn_file_actions_addopen(&spawn.actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
           ::posix_spawn_file_actions_adddup2(&spawn.actions, out_write, 1) == 0 &&
           ::posix_spawn_file_actions_addopen(&spawn.actions, 2, "/dev/null", O_WRONLY, 0) == 0 &&
           ::posix_spawn_file_actions_addclose(&spawn.actions, out_read) == 0 &&
           ::posix_spawn_file_actions_addclose(&spawn.actions, out_write) == 0;
}

// Reads what comes through `fd` until its end; false when a read fails.
bool read_all(int fd, std::string& output) {
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0) return true;
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        output.append(buffer, static_cast<size_t>(got));
    }
}

// Starts the command with its standard output on the pipe's write end; 0, or the
// reason it did not start.
int start(const std::vector<std::string>& command, const int pipe_ends[2], pid_t& child) {
    std::vector<char*> arguments;
    arguments.reserve(command.size() + 1);
    for (const std::string& argument : command) {
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);
    Spawn spawn;
    if (!spawn.ready || !prepare(spawn, pipe_ends[0], pipe_ends[1])) return EINVAL;
    return ::posix_spawnp(&child, arguments[0], &spawn.actions, &spawn.attributes, arguments.data(),
                          environ);
}

}  // namespace

CommandResult run_command(const std::vector<std::string>& command) {
    CommandResult result;
    if (command.empty()) {
        result.failure = Failure("spawn", EINVAL);
        return result;
    }
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) {
        result.failure = failure_of("pipe");
        return result;
    }
    // Neither end reaches another program started meanwhile.
    (void)::fcntl(pipe_ends[0], F_SETFD, FD_CLOEXEC);
    (void)::fcntl(pipe_ends[1], F_SETFD, FD_CLOEXEC);
    pid_t child = -1;
    const int started = start(command, pipe_ends, child);
    ::close(pipe_ends[1]);
    if (started != 0) {
        ::close(pipe_ends[0]);
        result.failure = Failure("spawn", started);
        return result;
    }
    const bool read = read_all(pipe_ends[0], result.output);
    if (!read) result.failure = failure_of("read");
    ::close(pipe_ends[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            if (!result.failure.failed()) result.failure = failure_of("wait");
            return result;
        }
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace tovrin
