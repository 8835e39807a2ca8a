/* The floor for a traced run: only the system calls tovrin must make. One read of the
 * input, one write of an output of the same size, and one write per trace line with
 * the bytes of a trace recorded beforehand.
 * Usage: floor INPUT OUTPUT TRACE */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

static char* slurp(const char* path, size_t* size) {
    int fd = open(path, O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) exit(1);
    char* data = malloc((size_t)st.st_size + 1);
    if (data == NULL || read(fd, data, (size_t)st.st_size) != st.st_size) exit(1);
    close(fd);
    *size = (size_t)st.st_size;
    return data;
}

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    size_t trace_size, input_size;
    char* trace = slurp(argv[3], &trace_size); /* stands for the engine's own work */
    char* input = slurp(argv[1], &input_size);
    int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out < 0) return 1;
    for (size_t begin = 0, end = 0; end < trace_size; begin = end) {
        while (trace[end++] != '\n') {
        }
        if (write(1, trace + begin, end - begin) < 0) return 1;
    }
    if (write(out, input, input_size) < 0 || close(out) != 0) return 1;
    return 0;
}
