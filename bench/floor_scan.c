/* The floor for one pass over a large input: the file read whole into one block
 * advised for huge pages, as tovrin reads its input, and every line feed found with
 * memchr. Prints the number of line feeds, which the caller sets against `wc -l`.
 * Usage: floor_scan FILE */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#define HUGE_PAGE ((size_t)2 << 20)

static size_t round_up(size_t size, size_t unit) {
    return (size + unit - 1) / unit * unit;
}

/* A block of at least size bytes that starts on a huge-page boundary. */
static char* huge_block(size_t size) {
    size_t length = round_up(size, HUGE_PAGE) + HUGE_PAGE;
    void* area = mmap(NULL, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) return NULL;
    uintptr_t address = (uintptr_t)area;
    char* block = (char*)area + (round_up(address, HUGE_PAGE) - address);
    (void)madvise(block, round_up(size, HUGE_PAGE), MADV_HUGEPAGE);
    return block;
}

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) return 1;
    size_t size = (size_t)st.st_size;
    char* block = huge_block(size);
    if (block == NULL) return 1;
    for (size_t done = 0; done < size;) {
        ssize_t n = read(fd, block + done, size - done);
        if (n <= 0) return 1;
        done += (size_t)n;
    }
    close(fd);
    unsigned long long lines = 0;
    const char* end = block + size;
    for (const char* at = block; (at = memchr(at, '\n', (size_t)(end - at))) != NULL; at++) {
        lines++;
    }
    printf("%llu\n", lines);
    return 0;
}
