#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "driver/platform.h"

namespace tovrin {

namespace {

// strerror_r comes in two kinds, told apart by what they return.
[[maybe_unused]] const char* reason_text(int result, const char* buffer) {
    return result == 0 ? buffer : "Unknown error";
}
[[maybe_unused]] const char* reason_text(const char* result, const char*) {
    return result;
}

}  // namespace

void use_binary_streams() {}

std::string failure_reason() {
    const int error = errno;
    if (error == 0) return "Input/output error";
    char buffer[256] = "";
    return reason_text(::strerror_r(error, buffer, sizeof buffer), buffer);
}

void clear_failure_reason() {
    errno = 0;
}

bool stderr_is_terminal() {
    return ::isatty(2) == 1;
}

void hold_interrupts_in_this_thread() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, s);
    (void)::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool path_identity(const std::string& path, FileIdentity& identity) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    identity = FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                            S_ISREG(st.st_mode)};
    return true;
}

}  // namespace tovrin
