// What tovrin-tree needs of a POSIX system beyond what tovrin does.
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "driver/failure.h"
#include "driver/file_identity.h"
#include "driver/run_process.h"
#include "posix_file_calls.h"
#include "posix_interrupts.h"
#include "posix_io.h"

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

std::string Failure::own_reason() const {
    if (words_ != nullptr) return words_;
    if (code_ == 0) return "Input/output error";
    char buffer[256] = "";
    return reason_text(::strerror_r(code_, buffer, sizeof buffer), buffer);
}

bool write_to_standard_error(const char* data, size_t size) {
    return write_fully(2, data, size);
}

bool stderr_is_terminal() {
    return ::isatty(2) == 1;
}

void hold_interrupts_in_this_thread() {
    const sigset_t set = interrupt_set();
    (void)::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool path_identity(const std::string& path, FileIdentity& identity) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    identity = identity_of(st);
    return true;
}

}  // namespace tovrin
