// For the end-to-end checks: runs a command and changes one file the moment the command
// has read it, while the command goes on.
//
// Usage: edit_after_read ACTION FILE COMMAND...
//   ACTION is what is done to FILE once the command has closed a read of it:
//   "append"  adds the line "// edited" to its end, in place;
//   "replace" renames a new file holding "saved" over it, as editors save;
//   "move"    renames it to FILE.moved;
//   "swap-folder" renames FILE's folder D to D.moved and puts in its place a symbolic
//             link to .D.elsewhere beside it, as an attacker would.
// The watch is set before the command starts, so the read cannot be missed, and the
// command is stopped while the file is changed. Exits with the command's status.
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

bool change(const std::string& action, const std::string& file) {
    if (action == "append") {
        std::ofstream out(file, std::ios::binary | std::ios::app);
        out << "// edited\n";
        return static_cast<bool>(out.flush());
    }
    if (action == "replace") {
        const std::string saved = file + ".saving";
        {
            std::ofstream out(saved, std::ios::binary);
            out << "saved\n";
            if (!out.flush()) return false;
        }
        return std::rename(saved.c_str(), file.c_str()) == 0;
    }
    if (action == "move") return std::rename(file.c_str(), (file + ".moved").c_str()) == 0;
    if (action == "swap-folder") {
        const size_t slash = file.rfind('/');
        if (slash == std::string::npos || slash == 0) return false;
        const std::string folder = file.substr(0, slash);
        const size_t parent = folder.rfind('/');
        const std::string name = parent == std::string::npos ? folder : folder.substr(parent + 1);
        return std::rename(folder.c_str(), (folder + ".moved").c_str()) == 0 &&
               symlink(("." + name + ".elsewhere").c_str(), folder.c_str()) == 0;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        (void)std::fprintf(stderr, "usage: edit_after_read ACTION FILE COMMAND...\n");
        return 125;
    }
    const std::string action = argv[1];
    const std::string file = argv[2];
    const int watch = inotify_init1(IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, file.c_str(), IN_CLOSE_NOWRITE) < 0) {
        std::perror("edit_after_read: inotify");
        return 125;
    }
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[3], argv + 3);
        std::perror("edit_after_read: exec");
        _exit(127);
    }
    if (child < 0) return 125;
    alignas(inotify_event) char events[4096];
    const ssize_t got = read(watch, events, sizeof events);
    kill(child, SIGSTOP);
    const bool changed = got > 0 && change(action, file);
    kill(child, SIGCONT);
    int status = 0;
    if (waitpid(child, &status, 0) != child) return 125;
    if (!changed) {
        (void)std::fprintf(stderr, "edit_after_read: could not %s %s\n", action.c_str(),
                           file.c_str());
        return 125;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
