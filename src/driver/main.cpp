// tovrin: inlines the integer constants of one Java source file into a second file.
//
// Exit status: 0 when the output file was written, 2 when fewer than two paths are
// given, 1 for every other failure.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>
#include <vector>

#include "driver/file_io.h"
#include "driver/interrupts.h"
#include "driver/output_file.h"
#include "inliner/constant_inliner.h"

namespace {

constexpr int EXIT_WRITTEN = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

// Reads the input whole, or says why it cannot.
bool read_input(const char* path, tovrin::SourceText& source, struct stat& input_stat) {
    using tovrin::say;
    int input = ::open(path, O_RDONLY | O_CLOEXEC);
    if (input < 0) {
        say("Can not find file:", path);
        return false;
    }
    tovrin::SourceText::Status status = tovrin::SourceText::READ_FAILED;
    if (::fstat(input, &input_stat) == 0 && !S_ISDIR(input_stat.st_mode)) {
        status = source.read_from(input);
    }
    ::close(input);
    if (status == tovrin::SourceText::READ_NO_MEMORY) {
        say("Not enough memory for file:", path);
    } else if (status != tovrin::SourceText::READ_OK) {
        say("Can not read file:", path);
    }
    return status == tovrin::SourceText::READ_OK;
}

int rewrite(const char* input_path, const char* output_path) {
    using tovrin::say;
    struct stat input_stat;
    tovrin::SourceText source;
    if (!read_input(input_path, source, input_stat)) return EXIT_FAILED;
    tovrin::OutputFile output;
    if (!output.open(output_path, input_stat)) {
        say("Can not write file:", output_path);
        return EXIT_FAILED;
    }
    // Nobody can read a trace sent to the null device, so none is made.
    static const int standard_output = 1;
    tovrin::TraceSink trace = tovrin::stdout_is_null_device()
                                  ? tovrin::TraceSink::discard()
                                  : tovrin::trace_to_descriptor(&standard_output);
    tovrin::ConstantInliner inliner(source.data(), source.size(), trace);
    std::vector<tovrin::TextSpan> result;  // points into the source text
    inliner.run(result);
    if (!output.commit(result)) {
        say("Can not write file:", output_path);
        return EXIT_FAILED;
    }
    return EXIT_WRITTEN;
}

}  // namespace

int main(int argc, char** argv) {
    // Otherwise the output file could take the place of standard output.
    if (!tovrin::guard_standard_descriptors()) return EXIT_FAILED;
    // A trace reader that quits early must not cost the output file.
    (void)::signal(SIGPIPE, SIG_IGN);
    if (argc < 3) {
        tovrin::say("Tovrin inputjavafile outputjavafile");
        return EXIT_USAGE;
    }
    tovrin::install_interrupt_cleanup();
    try {
        return rewrite(argv[1], argv[2]);
    } catch (const std::bad_alloc&) {
        // Unwinding has removed any new file; the input and output are untouched.
        tovrin::say("Not enough memory for file:", argv[1]);
        return EXIT_FAILED;
    }
}
