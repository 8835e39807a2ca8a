/* The floor for writing a tree durably: the bytes of each listed file written to a new
 * file at the same path under a fresh output folder, in the order tovrin-tree keeps so
 * that a crash leaves no empty or cut file under a name. Each new file is made unnamed
 * (O_TMPFILE) in its folder and written; every 512 files one syncfs makes the batch
 * durable, and only then is each file linked to its name. Folders are made as needed
 * and, once every file has its name, each is synced once. One thread, nothing else.
 * Usage: floor_write SOURCE OUT LIST   (LIST: paths under SOURCE, one a line) */
#define _GNU_SOURCE /* NOLINT(bugprone-reserved-identifier): O_TMPFILE, syncfs */
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#define BATCH 512

static int batch_files[BATCH];
static char batch_names[BATCH][PATH_MAX];
static int batch_size;

static char** folders; /* every folder made, each synced once at the end */
static size_t folder_count, folder_capacity;

static void fail(const char* what, const char* path) {
    (void)fprintf(stderr, "floor_write: %s %s: %s\n", what, path, strerror(errno));
    exit(1);
}

static void too_long(const char* path) {
    errno = ENAMETOOLONG;
    fail("join", path);
}

/* "head/tail", or head alone when tail is NULL, into out of PATH_MAX bytes. */
static void join(char* out, const char* head, const char* tail) {
    size_t at = 0;
    for (const char* from = head; *from != '\0'; from++) {
        if (at == PATH_MAX - 2) too_long(head);
        out[at++] = *from;
    }
    if (tail != NULL) {
        out[at++] = '/';
        for (const char* from = tail; *from != '\0'; from++) {
            if (at == PATH_MAX - 1) too_long(tail);
            out[at++] = *from;
        }
    }
    out[at] = '\0';
}

/* The name of an open file under /proc/self/fd, for a system that needs one to link. */
static void self_path(char* out, int fd) {
    char digits[16];
    int count = 0;
    do {
        digits[count++] = (char)('0' + fd % 10);
        fd /= 10;
    } while (fd > 0);
    join(out, "/proc/self/fd", NULL);
    size_t at = strlen(out);
    out[at++] = '/';
    while (count > 0) out[at++] = digits[--count];
    out[at] = '\0';
}

static void note_folder(const char* path) {
    if (folder_count == folder_capacity) {
        folder_capacity = folder_capacity == 0 ? 256 : 2 * folder_capacity;
        folders = realloc(folders, folder_capacity * sizeof *folders);
        if (folders == NULL) fail("realloc", path);
    }
    folders[folder_count++] = strdup(path);
}

/* Makes the folder and those above it below the output root; the folder of the last
 * call is known to be there already. */
static void make_folders(const char* folder, size_t root_length) {
    static char last[PATH_MAX];
    if (strlen(folder) <= root_length || strcmp(folder, last) == 0) return;
    char path[PATH_MAX];
    join(path, folder, NULL);
    for (char* slash = path + root_length + 1;; slash++) {
        if (*slash != '/' && *slash != '\0') continue;
        const char end = *slash;
        *slash = '\0';
        if (mkdir(path, 0777) == 0) {
            note_folder(path);
        } else if (errno != EEXIST) {
            fail("mkdir", path);
        }
        if (end == '\0') break;
        *slash = end;
    }
    join(last, folder, NULL);
}

/* Gives each file of the batch its name, after one syncfs has made all of them durable. */
static void seal_batch(void) {
    if (batch_size == 0) return;
    if (syncfs(batch_files[0]) != 0) fail("syncfs", batch_names[0]);
    for (int i = 0; i < batch_size; i++) {
        if (linkat(batch_files[i], "", AT_FDCWD, batch_names[i], AT_EMPTY_PATH) != 0) {
            char self[PATH_MAX];
            self_path(self, batch_files[i]);
            if (linkat(AT_FDCWD, self, AT_FDCWD, batch_names[i], AT_SYMLINK_FOLLOW) != 0) {
                fail("linkat", batch_names[i]);
            }
        }
        close(batch_files[i]);
    }
    batch_size = 0;
}

/* Reads the source whole and writes its bytes to a new unnamed file in the folder. */
static void write_one(const char* source, const char* folder, const char* name) {
    static char* buffer;
    static size_t capacity;
    int in = open(source, O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (in < 0 || fstat(in, &st) != 0) fail("open", source);
    size_t size = (size_t)st.st_size;
    if (size > capacity) {
        free(buffer);
        capacity = size;
        buffer = malloc(size);
        if (buffer == NULL) fail("malloc", source);
    }
    for (size_t done = 0; done < size;) {
        ssize_t n = read(in, buffer + done, size - done);
        if (n <= 0) fail("read", source);
        done += (size_t)n;
    }
    close(in);
    int out = open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (out < 0) fail("open", folder);
    for (size_t done = 0; done < size;) {
        ssize_t n = write(out, buffer + done, size - done);
        if (n <= 0) fail("write", name);
        done += (size_t)n;
    }
    batch_files[batch_size] = out;
    join(batch_names[batch_size++], name, NULL);
    if (batch_size == BATCH) seal_batch();
}

static void sync_folders(void) {
    for (size_t i = 0; i < folder_count; i++) {
        int fd = open(folders[i], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0 || fsync(fd) != 0) fail("fsync", folders[i]);
        close(fd);
    }
}

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const char* source_root = argv[1];
    const char* out_root = argv[2];
    if (mkdir(out_root, 0777) != 0) fail("mkdir", out_root);
    note_folder(out_root);
    FILE* list = fopen(argv[3], "r");
    if (list == NULL) fail("open", argv[3]);
    char* line = NULL;
    size_t room = 0;
    ssize_t length;
    while ((length = getline(&line, &room, list)) > 0) {
        if (line[length - 1] == '\n') line[length - 1] = '\0';
        char source[PATH_MAX], name[PATH_MAX], folder[PATH_MAX];
        join(source, source_root, line);
        join(name, out_root, line);
        join(folder, name, NULL);
        *strrchr(folder, '/') = '\0';
        make_folders(folder, strlen(out_root));
        write_one(source, folder, name);
    }
    free(line);
    (void)fclose(list);
    seal_batch();
    sync_folders();
    return 0;
}
