// tovrin: inlines the integer constants of one Java source file into a second file.
//
// Exit status: 0 when the output file was written or --help or --version was asked
// for, 2 when fewer than two paths are given otherwise, 1 for every other failure, a
// trace that standard output failed to take among them (a reader that quit early is no
// failure).
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "driver/file_identity.h"
#include "driver/output_file.h"
#include "driver/run_process.h"
#include "driver/source_text.h"
#include "inliner/constant_inliner.h"
#include "scanner/text_search.h"

namespace {

constexpr int EXIT_DONE = 0;  // the output written, or --help or --version answered
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

constexpr const char* USAGE = "Tovrin inputjavafile outputjavafile";

// With one argument, --help and --version answer with a line each and succeed; any
// other single argument, or none, gets the usage text alone and fails.
int answer_without_paths(const std::vector<std::string>& arguments) {
    if (arguments.size() == 2 && arguments[1] == "--help") {
        tovrin::say(USAGE, "\n");
        return EXIT_DONE;
    }
    if (arguments.size() == 2 && arguments[1] == "--version") {
        tovrin::say("tovrin " TOVRIN_VERSION "\n");
        return EXIT_DONE;
    }
    tovrin::say(USAGE);
    return EXIT_USAGE;
}

// Reads the input whole, or says why it cannot.
bool read_input(const char* path, tovrin::SourceText& source, tovrin::FileIdentity& identity) {
    using tovrin::SourceText;
    const SourceText::Status status = source.read_file(path, identity);
    if (status == SourceText::OPEN_FAILED) tovrin::say("Can not find file:", path);
    if (status == SourceText::READ_FAILED) tovrin::say("Can not read file:", path);
    if (status == SourceText::READ_NO_MEMORY) tovrin::say("Not enough memory for file:", path);
    return status == SourceText::READ_OK;
}

// A trace that standard output could not take fails the run, once the output file is
// written; the message goes where it can still be read.
bool trace_lost() {
    if (!tovrin::standard_output_failure().failed()) return false;
    (void)std::fputs("Can not write the trace to standard output\n", stderr);
    return true;
}

// A kernel named in the environment that this processor lacks is told of on standard
// error, once the engine is about to run; the run goes on with the kernel chosen
// instead, and its status does not change.
void tell_kernel_choice() {
    const std::string note = tovrin::kernel_choice_note(tovrin::block_kernel_choice());
    if (note.empty()) return;
    const std::string line = "tovrin: " + note + "\n";
    (void)tovrin::write_to_standard_error(line.data(), line.size());
}

int rewrite(const char* input_path, const char* output_path) {
    tovrin::FileIdentity input;
    tovrin::SourceText source;
    if (!read_input(input_path, source, input)) return EXIT_FAILED;

    tovrin::OutputFile output;
    if (output.open(output_path, input).failed()) {
        tovrin::say("Can not write file:", output_path);
        return EXIT_FAILED;
    }
    // Nobody can read a trace sent to the null device, so none is made.
    tovrin::TraceSink trace =
        tovrin::stdout_is_null_device()
            ? tovrin::TraceSink::discard()
            : tovrin::TraceSink::to_writer(tovrin::write_to_standard_output, nullptr);
    tell_kernel_choice();
    tovrin::ConstantInliner inliner(source.data(), source.size(), trace);
    std::vector<tovrin::TextSpan> result;  // points into the source text
    inliner.run(result);
    if (output.commit(result).failed()) {
        tovrin::say("Can not write file:", output_path);
        return EXIT_FAILED;
    }
    return trace_lost() ? EXIT_FAILED : EXIT_DONE;
}

}  // namespace

int main(int argc, char** argv) {
    if (!tovrin::prepare_process()) return EXIT_FAILED;
    const std::vector<std::string> arguments = tovrin::command_line(argc, argv);
    if (arguments.size() < 3) return answer_without_paths(arguments);
    try {
        return rewrite(arguments[1].c_str(), arguments[2].c_str());
    } catch (const std::bad_alloc&) {
        // Unwinding has removed any new file; the input and output are untouched.
        tovrin::say("Not enough memory for file:", arguments[1].c_str());
        return EXIT_FAILED;
    }
}
