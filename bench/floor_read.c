/* The floor for reading a tree: two threads read whole files of a list and do nothing
 * else with them. Each claims the next file from a shared counter, reads it whole into
 * a buffer of its own and moves on. Prints the number of bytes read, which the caller
 * sets against the files' sizes, so that no file is skipped or read short.
 * Usage: floor_read LIST   (LIST: one path a line) */
#include <fcntl.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#define THREADS 2

static char** paths;
static size_t path_count;
static atomic_size_t next_path;
static atomic_ullong bytes_read;

/* The list's lines, each ended by a zero byte in place. */
static void read_list(const char* list) {
    FILE* file = fopen(list, "r");
    if (file == NULL) exit(1);
    size_t capacity = 0;
    char* line = NULL;
    size_t room = 0;
    ssize_t length;
    while ((length = getline(&line, &room, file)) > 0) {
        if (line[length - 1] == '\n') line[length - 1] = '\0';
        if (path_count == capacity) {
            capacity = capacity == 0 ? 1024 : 2 * capacity;
            paths = realloc(paths, capacity * sizeof *paths);
            if (paths == NULL) exit(1);
        }
        paths[path_count++] = strdup(line);
    }
    free(line);
    (void)fclose(file);
}

/* Reads one file to its end into *buffer, grown to fit; returns the bytes read. */
static size_t read_whole(const char* path, char** buffer, size_t* capacity) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) exit(1);
    size_t size = (size_t)st.st_size;
    if (size > *capacity) {
        free(*buffer);
        *capacity = size;
        *buffer = malloc(size);
        if (*buffer == NULL) exit(1);
    }
    size_t done = 0;
    while (done < size) {
        ssize_t n = read(fd, *buffer + done, size - done);
        if (n <= 0) exit(1);
        done += (size_t)n;
    }
    close(fd);
    return done;
}

static void* reader(void* unused) {
    (void)unused;
    char* buffer = NULL;
    size_t capacity = 0;
    unsigned long long total = 0;
    for (size_t i; (i = atomic_fetch_add(&next_path, 1)) < path_count;) {
        total += read_whole(paths[i], &buffer, &capacity);
    }
    free(buffer);
    atomic_fetch_add(&bytes_read, total);
    return NULL;
}

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    read_list(argv[1]);
    pthread_t threads[THREADS];
    for (int t = 0; t < THREADS; t++) {
        if (pthread_create(&threads[t], NULL, reader, NULL) != 0) return 1;
    }
    for (int t = 0; t < THREADS; t++) pthread_join(threads[t], NULL);
    printf("%llu\n", (unsigned long long)atomic_load(&bytes_read));
    return 0;
}
