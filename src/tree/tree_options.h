// The command line of tovrin-tree.
#pragma once

#include <string>
#include <vector>

namespace tovrin {

enum TreeMode { TREE_NO_MODE, TREE_OUTPUT_FOLDER, TREE_IN_PLACE, TREE_CHECK, TREE_DIFF };
enum CrossFileMode { CROSS_KEEP, CROSS_REPORT, CROSS_IGNORE };

struct TreeOptions {
    TreeMode mode = TREE_NO_MODE;
    std::string output_folder;  // with TREE_OUTPUT_FOLDER
    CrossFileMode cross_file = CROSS_KEEP;
    bool closed_world = false;  // --closed-world: the PATHs are all the code there is
    bool quiet = false;
    bool verbose = false;  // -v: a line for each kept constant, as report mode prints
    bool json = false;
    unsigned jobs = 0;  // 0: one for each processor
    // --memory: the MiB that what the analysis found of the files may hold.
    unsigned memory_mib = 256;
    std::string files_from;  // empty: the PATHs name the files
    bool nul_separated = false;
    bool zero_terminated = false;  // --check paths end in a zero byte
    std::vector<std::string> paths;
    // Read for uses and declarations, never written (--uses-from, repeatable).
    std::vector<std::string> uses_from;
    bool project = true;  // --no-project: the other files of a PATH's project are not read
    bool ignores = true;  // --no-ignore: what git ignores is input like the rest
    // Patterns in .gitignore syntax of what is read for its uses only (--exclude).
    std::vector<std::string> excludes;
    bool copy_files = false;  // -o copies the other regular files too
    bool help = false;
    bool version = false;
};

// Reads the arguments after the program's name. False with `error` set for a usage
// error; --help and --version need nothing else.
bool parse_tree_options(const std::vector<std::string>& arguments, TreeOptions& options,
                        std::string& error);

// The text --help prints.
const char* tree_usage();

}  // namespace tovrin
