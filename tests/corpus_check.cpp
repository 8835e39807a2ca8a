// Runs every .java file below a folder through the engine, with the trace discarded and
// with it made, and checks that both runs give the same output, that the token-by-token
// reference gives the same output and trace, and that a file without any collected
// declaration comes out byte-identical. Prints how many files and bytes it checked and
// how long that took.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "inliner/constant_inliner.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        (void)std::fprintf(stderr, "usage: corpus_check FOLDER\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const auto began = std::chrono::steady_clock::now();
    size_t files = 0, bytes = 0, with_declarations = 0, changed = 0;
    for (const auto& entry : fs::recursive_directory_iterator(argv[1])) {
        if (!entry.is_regular_file() || entry.path().extension() != ".java") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string file((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        const std::string text = file.substr(0, file.find('\0'));  // the first zero byte ends it
        std::string output;
        tovrin::ConstantInliner inliner(text.c_str(), tovrin::TraceSink::discard());
        const size_t count = inliner.run(output);
        ++files;
        bytes += file.size();
        if (count != output.size() + 1) {
            std::printf("%s: run returned %zu for %zu bytes\n", entry.path().string().c_str(),
                        count, output.size());
            ++changed;
        }
        std::string traced_output;
        std::string trace;
        tovrin::ConstantInliner traced(text.c_str(), tovrin::TraceSink::to_string(&trace));
        if (traced.run(traced_output) != count || traced_output != output) {
            std::printf("%s: the traced run gives another output\n", entry.path().string().c_str());
            ++changed;
        }
        std::string reference;
        std::string reference_trace;
        tovrin::ConstantInliner stepwise(text.c_str(),
                                         tovrin::TraceSink::to_string(&reference_trace));
        stepwise.collect_constants_stepwise();
        if (stepwise.rewrite_stepwise(reference) != count || reference != output ||
            reference_trace != trace) {
            std::printf("%s: the token-by-token rewrite gives another output or trace\n",
                        entry.path().string().c_str());
            ++changed;
        }
        if (!inliner.defs.empty()) {
            ++with_declarations;
        } else if (output != text) {
            std::printf("%s: changed although nothing was collected\n",
                        entry.path().string().c_str());
            ++changed;
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("checked %zu files, %zu bytes, in %.2f s: %zu with declarations, %zu faults\n",
                files, bytes, seconds, with_declarations, changed);
    return files > 0 && changed == 0 ? 0 : 1;
}
