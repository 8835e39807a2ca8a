// Runs every .java file below a folder through the engine, traced, untraced and to
// spans, and checks that all give the same output, that the token-by-token reference
// gives the same records, output and trace, and that a file without any collected
// declaration comes out byte-identical. Prints how many files and bytes it checked and
// how long that took.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/reference.h"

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
        tovrin::reference::EngineRun run;
        const std::string problem = tovrin::reference::check_engine(text.c_str(), run);
        ++files;
        bytes += file.size();
        if (!problem.empty()) {
            std::printf("%s: %s\n", entry.path().string().c_str(), problem.c_str());
            ++changed;
        }
        if (!run.records.empty()) ++with_declarations;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("checked %zu files, %zu bytes, in %.2f s: %zu with declarations, %zu faults\n",
                files, bytes, seconds, with_declarations, changed);
    return files > 0 && changed == 0 ? 0 : 1;
}
