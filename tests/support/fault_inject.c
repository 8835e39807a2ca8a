// For the fault tests: a library loaded before the C library (LD_PRELOAD) that makes
// the calls on one file fail as a failing disk, a full descriptor table or a short
// memory would, or runs a command at a chosen open of it, between two passes of a run.
// Nothing is changed for a process without TOVRIN_FAULT_FILE.
//
//   TOVRIN_FAULT_FILE    the file: a path given to open or openat that is it or ends in
//                        "/" and it, or its last component given alone (a name opened
//                        in an open folder): "B.java", "p/B.java", "q"
//   TOVRIN_FAULT_OPEN    which open of it is hit, 1 for the first (the default), counted
//                        in the process over every thread
//   TOVRIN_FAULT_ALWAYS  set: that open and every later one, not that one alone
//   TOVRIN_FAULT_CALL    open         the open fails;
//                        read         the first read of what it opened fails;
//                        write        every write to what it opened fails;
//                        short-write  the first write of more than 8 bytes to what it
//                                     opened writes half of them, and the next fails;
//                        for the last two only the opens for writing are counted
//   TOVRIN_FAULT_ERRNO   EIO (the default), EMFILE, ENOMEM, EACCES, ENOSPC or ENOENT
//   TOVRIN_FAULT_RUN     a command for /bin/sh, run and waited for at that open before
//                        the open goes on; it runs without this library
// The calls defined here are the plain ones, whatever the build asks of the headers.
#undef _FORTIFY_SOURCE
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

enum call { CALL_NONE, CALL_OPEN, CALL_READ, CALL_WRITE, CALL_SHORT_WRITE };

// What is due on a descriptor that an open hit gave.
enum due { DUE_NOTHING, DUE_READ_FAILS, DUE_WRITES_FAIL, DUE_SHORT_WRITE, DUE_NEXT_WRITE_FAILS };

#define DESCRIPTORS 65536

static const char* fault_file;
static const char* fault_command;
static long fault_open = 1;
static int fault_always;
static enum call fault_call = CALL_NONE;
static int fault_errno = EIO;
static long opens_seen;
static unsigned char due_on[DESCRIPTORS];

static int (*real_open)(const char*, int, ...);
static int (*real_openat)(int, const char*, int, ...);
static ssize_t (*real_read)(int, void*, size_t);
static ssize_t (*real_write)(int, const void*, size_t);
static ssize_t (*real_writev)(int, const struct iovec*, int);
static int (*real_close)(int);

static int errno_named(const char* name) {
    static const struct {
        const char* name;
        int code;
    } codes[] = {{"EIO", EIO},       {"EMFILE", EMFILE}, {"ENOMEM", ENOMEM},
                 {"EACCES", EACCES}, {"ENOSPC", ENOSPC}, {"ENOENT", ENOENT}};
    for (size_t i = 0; i < sizeof codes / sizeof codes[0]; ++i) {
        if (strcmp(name, codes[i].name) == 0) return codes[i].code;
    }
    return EIO;
}

static enum call call_named(const char* name) {
    if (strcmp(name, "open") == 0) return CALL_OPEN;
    if (strcmp(name, "read") == 0) return CALL_READ;
    if (strcmp(name, "write") == 0) return CALL_WRITE;
    if (strcmp(name, "short-write") == 0) return CALL_SHORT_WRITE;
    return CALL_NONE;
}

static void resolve(void) {
    if (real_close) return;
    real_open = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
    real_openat = (int (*)(int, const char*, int, ...))dlsym(RTLD_NEXT, "openat");
    real_read = (ssize_t(*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
    real_write = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    real_writev = (ssize_t(*)(int, const struct iovec*, int))dlsym(RTLD_NEXT, "writev");
    __atomic_store_n(&real_close, (int (*)(int))dlsym(RTLD_NEXT, "close"), __ATOMIC_RELEASE);
}

__attribute__((constructor)) static void start(void) {
    resolve();
    fault_file = getenv("TOVRIN_FAULT_FILE");
    if (fault_file && *fault_file == '\0') fault_file = NULL;
    fault_command = getenv("TOVRIN_FAULT_RUN");
    const char* open = getenv("TOVRIN_FAULT_OPEN");
    if (open) fault_open = strtol(open, NULL, 10);
    fault_always = getenv("TOVRIN_FAULT_ALWAYS") != NULL;
    const char* call = getenv("TOVRIN_FAULT_CALL");
    if (call) fault_call = call_named(call);
    const char* code = getenv("TOVRIN_FAULT_ERRNO");
    if (code) fault_errno = errno_named(code);
}

static int is_fault_file(const char* path) {
    if (!fault_file || !path) return 0;
    const size_t length = strlen(path);
    const size_t wanted = strlen(fault_file);
    if (strcmp(path, fault_file) == 0) return 1;
    if (length > wanted && path[length - wanted - 1] == '/' &&
        strcmp(path + length - wanted, fault_file) == 0) {
        return 1;
    }
    const char* last = strrchr(fault_file, '/');
    return last && strcmp(path, last + 1) == 0;
}

// The command, run by /bin/sh without this library and its settings, and waited for.
static void run_command(void) {
    size_t count = 0;
    while (environ[count]) ++count;
    char** environment = calloc(count + 1, sizeof *environment);
    if (!environment) return;
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        if (strncmp(environ[i], "LD_PRELOAD=", 11) == 0) continue;
        if (strncmp(environ[i], "TOVRIN_FAULT_", 13) == 0) continue;
        environment[kept++] = environ[i];
    }
    char* arguments[] = {"sh", "-c", (char*)fault_command, NULL};
    pid_t child = 0;
    if (posix_spawn(&child, "/bin/sh", NULL, NULL, arguments, environment) == 0) {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    free(environment);
}

static int writes(int flags) {
    return (flags & O_ACCMODE) != O_RDONLY;
}

// Whether this open of the path is the one hit (or one of them), counted once.
static int hit(const char* path, int flags) {
    if (!is_fault_file(path)) return 0;
    const int write_fault = fault_call == CALL_WRITE || fault_call == CALL_SHORT_WRITE;
    if (write_fault && !writes(flags)) return 0;
    const long seen = __atomic_add_fetch(&opens_seen, 1, __ATOMIC_SEQ_CST);
    return fault_always ? seen >= fault_open : seen == fault_open;
}

// Before the open: runs the command if due, and tells whether the open must fail.
static int before_open(const char* path, int flags, int* is_hit) {
    resolve();
    *is_hit = hit(path, flags);
    if (!*is_hit) return 0;
    if (fault_command) run_command();
    if (fault_call != CALL_OPEN) return 0;
    errno = fault_errno;
    return 1;
}

// After an open that was hit: what is due on the descriptor it gave.
static int after_open(int fd, int is_hit) {
    if (fd < 0 || fd >= DESCRIPTORS) return fd;
    enum due due = DUE_NOTHING;
    if (is_hit && fault_call == CALL_READ) due = DUE_READ_FAILS;
    if (is_hit && fault_call == CALL_WRITE) due = DUE_WRITES_FAIL;
    if (is_hit && fault_call == CALL_SHORT_WRITE) due = DUE_SHORT_WRITE;
    __atomic_store_n(&due_on[fd], (unsigned char)due, __ATOMIC_SEQ_CST);
    return fd;
}

static enum due due_of(int fd) {
    if (fd < 0 || fd >= DESCRIPTORS) return DUE_NOTHING;
    return (enum due)__atomic_load_n(&due_on[fd], __ATOMIC_SEQ_CST);
}

static mode_t mode_argument(int flags, va_list arguments) {
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        return (mode_t)va_arg(arguments, unsigned int);
    }
    return 0;
}

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    int is_hit = 0;
    if (before_open(path, flags, &is_hit)) return -1;
    return after_open(real_open(path, flags, mode), is_hit);
}

int openat(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    int is_hit = 0;
    if (before_open(path, flags, &is_hit)) return -1;
    return after_open(real_openat(folder, path, flags, mode), is_hit);
}

// The names that glibc's headers lead the same calls to.
int open64(const char* path, int flags, ...) __attribute__((alias("open")));
int openat64(int folder, const char* path, int flags, ...) __attribute__((alias("openat")));
int __open_2(const char* path, int flags) {
    return open(path, flags);
}
int __open64_2(const char* path, int flags) {
    return open(path, flags);
}
int __openat_2(int folder, const char* path, int flags) {
    return openat(folder, path, flags);
}
int __openat64_2(int folder, const char* path, int flags) {
    return openat(folder, path, flags);
}

ssize_t read(int fd, void* buffer, size_t size) {
    resolve();
    if (due_of(fd) == DUE_READ_FAILS) {
        unsigned char expected = DUE_READ_FAILS;
        if (__atomic_compare_exchange_n(&due_on[fd], &expected, DUE_NOTHING, 0, __ATOMIC_SEQ_CST,
                                        __ATOMIC_SEQ_CST)) {
            errno = fault_errno;
            return -1;
        }
    }
    return real_read(fd, buffer, size);
}

// For a write of `size` bytes: 0 to let it through, -1 to fail it, or how many of its
// bytes to write.
static ssize_t write_fault(int fd, size_t size) {
    const enum due due = due_of(fd);
    if (due == DUE_WRITES_FAIL) return -1;
    // The write after a short one fails once, as a disk that recovers: what comes
    // after it (putting the old text back) goes through.
    if (due == DUE_NEXT_WRITE_FAILS) {
        __atomic_store_n(&due_on[fd], (unsigned char)DUE_NOTHING, __ATOMIC_SEQ_CST);
        return -1;
    }
    if (due != DUE_SHORT_WRITE || size <= 8) return 0;
    __atomic_store_n(&due_on[fd], (unsigned char)DUE_NEXT_WRITE_FAILS, __ATOMIC_SEQ_CST);
    return (ssize_t)(size / 2);
}

ssize_t write(int fd, const void* data, size_t size) {
    resolve();
    const ssize_t fault = write_fault(fd, size);
    if (fault < 0) {
        errno = fault_errno;
        return -1;
    }
    return real_write(fd, data, fault > 0 ? (size_t)fault : size);
}

ssize_t writev(int fd, const struct iovec* pieces, int count) {
    resolve();
    size_t size = 0;
    for (int i = 0; i < count; ++i) size += pieces[i].iov_len;
    ssize_t fault = write_fault(fd, size);
    if (fault < 0) {
        errno = fault_errno;
        return -1;
    }
    if (fault == 0) return real_writev(fd, pieces, count);
    // The first pieces, up to half of the bytes.
    struct iovec part[64];
    int taken = 0;
    for (; taken < count && taken < 64 && fault > 0; ++taken) {
        part[taken] = pieces[taken];
        if ((ssize_t)part[taken].iov_len > fault) part[taken].iov_len = (size_t)fault;
        fault -= (ssize_t)part[taken].iov_len;
    }
    return real_writev(fd, part, taken);
}

int close(int fd) {
    resolve();
    if (fd >= 0 && fd < DESCRIPTORS) {
        __atomic_store_n(&due_on[fd], (unsigned char)DUE_NOTHING, __ATOMIC_SEQ_CST);
    }
    return real_close(fd);
}
