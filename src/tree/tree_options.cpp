#include "tree/tree_options.h"

#include <cstdlib>

namespace tovrin {

namespace {

// A lone `-` is no option, so it can be a path or a value; `--` does count as one, which keeps it
// from being taken as the value of the option before it.
bool is_option(const std::string& argument) {
    return argument.size() > 1 && argument[0] == '-';
}

// Sets the one mode a run has; a second one is a usage error.
bool set_mode(TreeOptions& options, TreeMode mode, std::string& error) {
    // TREE_NO_MODE doubles as the mark that no mode was given yet, so repeating the same option,
    // as in `-i -i`, is refused too.
    if (options.mode != TREE_NO_MODE) {
        error = "give only one of -o, -i, --check and --diff";
        return false;
    }
    options.mode = mode;
    return true;
}

bool set_jobs(TreeOptions& options, const std::string& text, std::string& error) {
    char* end = nullptr;
    const unsigned long jobs = std::strtoul(text.c_str(), &end, 10);
    // `*end` is not zero when something follows the digits, as in `8x`. A number too large for
    // unsigned long comes back as ULONG_MAX, which the upper limit refuses; that limit also keeps
    // the cast below from losing bits.
    if (text.empty() || *end != '\0' || jobs == 0 || jobs > 1024 || text[0] == '-') {
        error = "-j wants a number of threads from 1 to 1024, not '" + text + "'";
        return false;
    }
    options.jobs = static_cast<unsigned>(jobs);
    return true;
}

// The words must match exactly, in lower case; an empty value, as from `--cross-file=`, ends in
// the error, and the options then stay as they were.
bool set_cross_file(TreeOptions& options, const std::string& text, std::string& error) {
    if (text == "keep") {
        options.cross_file = CROSS_KEEP;
    } else if (text == "report") {
        options.cross_file = CROSS_REPORT;
    } else if (text == "ignore") {
        options.cross_file = CROSS_IGNORE;
    } else {
        error = "--cross-file wants keep, report or ignore, not '" + text + "'";
        return false;
    }
    return true;
}

// An option that takes a value, given as "--name=VALUE", "-xVALUE" or as the next
// argument. True when `argument` is that option; `value` is then set, or `error`. A
// next argument that is itself an option ("--files-from --check") is no value: the
// value is missing. "-" alone is a value (standard input); a value that begins with
// "-" is given as "--name=-VALUE" or "-x-VALUE".
bool option_value(const std::vector<std::string>& arguments, size_t& i, const std::string& name,
                  std::string& value, std::string& error) {
    const std::string& argument = arguments[i];
    if (argument.compare(0, name.size(), name) != 0) return false;
    if (argument.size() > name.size()) {
        // A name of two characters is a short option, whose value follows at once: `-j8` gives
        // `8`, and `-j=8` gives `=8`. A long name needs the `=`, so `--files-fromX` is not taken
        // for `--files-from` and goes on to the later tests.
        const bool long_option = name.size() > 2;
        if (long_option && argument[name.size()] != '=') return false;
        value = argument.substr(name.size() + (long_option ? 1 : 0));
        return true;
    }
    if (i + 1 >= arguments.size() || is_option(arguments[i + 1])) {
        // The option was recognised, so the result is still true; callers tell a missing value
        // from success by `error`.
        error = name + " wants a value";
        return true;
    }
    // Moves the caller's index onto the value, so that the loop in parse_tree_options does not
    // read it again as a path.
    value = arguments[++i];
    return true;
}

// The flag `a`, an option that takes no value: true with `taken` set when it is one;
// false with `error` set when it cannot be taken.
bool take_flag(const std::string& a, TreeOptions& options, std::string& error, bool& taken) {
    taken = true;
    if (a == "-i") return set_mode(options, TREE_IN_PLACE, error);
    if (a == "--check") return set_mode(options, TREE_CHECK, error);
    if (a == "--diff") return set_mode(options, TREE_DIFF, error);
    bool* const flag = a == "-q" || a == "--quiet"     ? &options.quiet
                       : a == "--json"                 ? &options.json
                       : a == "-v" || a == "--verbose" ? &options.verbose
                       : a == "--closed-world"         ? &options.closed_world
                       : a == "-0"                     ? &options.nul_separated
                       : a == "-z"                     ? &options.zero_terminated
                       : a == "--help" || a == "-h"    ? &options.help
                       : a == "--version"              ? &options.version
                       : a == "--copy-files"           ? &options.copy_files
                                                       : nullptr;
    if (flag != nullptr) return *flag = true;
    // The options that turn a default off.
    bool* const off = a == "--no-project"  ? &options.project
                      : a == "--no-ignore" ? &options.ignores
                                           : nullptr;
    taken = off != nullptr;
    if (off != nullptr) *off = false;
    return true;
}

// Sets the budget of what the analysis holds, in MiB.
bool set_memory(TreeOptions& options, const std::string& text, std::string& error) {
    char* end = nullptr;
    const unsigned long mib = std::strtoul(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || mib > 1048576 || text[0] == '-') {
        error = "--memory wants a number of MiB from 0 to 1048576, not '" + text + "'";
        return false;
    }
    options.memory_mib = static_cast<unsigned>(mib);
    return true;
}

// Handles the option `arguments[i]`; false with `error` set when it is wrong.
bool take_option(const std::vector<std::string>& arguments, size_t& i, TreeOptions& options,
                 std::string& error) {
    const std::string& a = arguments[i];
    bool taken = false;
    const bool flag_taken = take_flag(a, options, error, taken);
    if (taken) return flag_taken;
    std::string value;
    if (option_value(arguments, i, "-o", value, error)) {
        options.output_folder = value;
        return error.empty() && set_mode(options, TREE_OUTPUT_FOLDER, error);
    }
    if (option_value(arguments, i, "-j", value, error)) {
        return error.empty() && set_jobs(options, value, error);
    }
    if (option_value(arguments, i, "--memory", value, error)) {
        return error.empty() && set_memory(options, value, error);
    }
    if (option_value(arguments, i, "--cross-file", value, error)) {
        return error.empty() && set_cross_file(options, value, error);
    }
    if (option_value(arguments, i, "--files-from", value, error)) {
        options.files_from = value;
        return error.empty();
    }
    if (option_value(arguments, i, "--exclude", value, error)) {
        options.excludes.push_back(value);
        return error.empty();
    }
    if (option_value(arguments, i, "--uses-from", value, error)) {
        options.uses_from.push_back(value);
        return error.empty();
    }
    error = "unknown option '" + a + "'";
    return false;
}

// What must hold once every argument is read.
bool check_options(const TreeOptions& options, std::string& error) {
    if (options.mode == TREE_NO_MODE) {
        error = "give one of -o DIR, -i, --check and --diff";
    } else if (options.paths.empty() && options.files_from.empty()) {
        error = "give the files or folders to work on, or --files-from";
    } else if (!options.paths.empty() && !options.files_from.empty()) {
        error = "give either PATHs or --files-from, not both";
    } else if (options.nul_separated && options.files_from.empty()) {
        error = "-0 goes with --files-from";
    } else if (options.zero_terminated && options.mode != TREE_CHECK) {
        error = "-z goes with --check";
    } else if (options.mode == TREE_OUTPUT_FOLDER && options.output_folder.empty()) {
        // Reached when the value of `-o` is an empty argument, which option_value accepts because
        // it is not an option.
        error = "-o wants a folder";
    } else if (options.copy_files && options.mode != TREE_OUTPUT_FOLDER) {
        error = "--copy-files goes with -o";
    } else if (options.mode == TREE_OUTPUT_FOLDER && options.paths.size() > 1) {
        error = "with -o, give one folder (the results keep their paths relative to it)";
    }
    return error.empty();
}

}  // namespace

bool parse_tree_options(const std::vector<std::string>& arguments, TreeOptions& options,
                        std::string& error) {
    bool options_end = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // Only the first `--` is consumed; after it each argument is a path, even `-i` or another
        // `--`.
        if (!options_end && a == "--") {
            options_end = true;
        } else if (!options_end && is_option(a)) {
            if (!take_option(arguments, i, options, error)) return false;
        } else {
            options.paths.push_back(a);
        }
    }
    // Tested after the loop, so a wrong option before or after `--help` still fails, while
    // `--help` alone needs no mode or path.
    if (options.help || options.version) return true;
    return check_options(options, error);
}

namespace {

constexpr const char* TREE_USAGE =
    "Usage: tovrin-tree [OPTIONS] (-o DIR | -i | --check | --diff) PATH...\n"
    "Inlines the integer constants of every Java file of a tree, in one run.\n"
    "\n"
    "Each PATH is a .java file or a folder, walked for files ending in .java\n"
    "(names starting with '.' skipped, no link found in a folder followed). The\n"
    "other .java files of a PATH's project (the git work tree that holds it, else the\n"
    "outermost folder above it whose pom.xml modules or settings.gradle(.kts) includes\n"
    "list its module, else the nearest folder above it with pom.xml, build.gradle(.kts)\n"
    "or settings.gradle(.kts)) are read for their uses, never written; so are the files\n"
    "in a PATH folder that git ignores or --exclude or the project's .tovrinignore\n"
    "names. A file named as a PATH is always taken.\n"
    "\n"
    "Modes (exactly one):\n"
    "  -o DIR            write each result under DIR, at its path in the PATH folder\n"
    "                    (a PATH that is a file: at its name); only .java files\n"
    "                    are written there, unless --copy-files\n"
    "  -i                replace each file that changes, crash-safe\n"
    "  --check           write nothing; print the path of each file that would change\n"
    "  --diff            write nothing; print a unified diff of every change\n"
    "\n"
    "Options:\n"
    "  --cross-file=keep|report|ignore\n"
    "                    constants that other code still needs or that inlining\n"
    "                    would break (public API, uses in other files, javadoc\n"
    "                    #NAME, annotations, names inside literals, ...): keep\n"
    "                    them (default; -v tells each), only report them, or\n"
    "                    inline them as tovrin does\n"
    "  --closed-world    the PATHs are all the code there is: public, protected and\n"
    "                    interface constants no other file uses are inlined too\n"
    "  --uses-from PATH  also read the .java files of PATH (repeatable) for uses and\n"
    "                    declarations, never writing, reporting or counting them: a\n"
    "                    run over changed files alone decides as one over the project\n"
    "  --no-project      read no other file of the PATHs' projects\n"
    "  --no-ignore       take what git ignores as input like the rest\n"
    "  --exclude PATTERN read the files PATTERN (.gitignore syntax, relative to the\n"
    "                    project's root, else to the PATH) matches for their uses\n"
    "                    only, never writing them (repeatable)\n"
    "  --copy-files      with -o: copy every other regular file found in the folders\n"
    "                    walked as it is, with its mode and times (as cp -p), hidden\n"
    "                    ones too but .git, so that DIR is a tree that builds\n"
    "  --files-from FILE read the file names from FILE, one a line ('-': standard\n"
    "                    input)\n"
    "  -0                with --files-from: names end in a zero byte instead\n"
    "  -z                with --check: end each path with a zero byte, not a line end\n"
    "  -j N              worker threads (default: one for each processor)\n"
    "  --memory MIB      hold at most MIB MiB (default 256) of what the analysis\n"
    "                    found of each file's constants, so that the rewrite\n"
    "                    need not examine them again (0: nothing is held)\n"
    "  --json            one JSON object per file on standard output: its inlined and\n"
    "                    needed constants, or its error; then one with the totals\n"
    "  -v, --verbose     a line for each kept constant (the summary counts them)\n"
    "  -q                no summary line\n"
    "  --help, --version print this text or the version, and stop\n"
    "\n"
    "Status: 0 done (nothing would change), 1 --check or --diff found a change,\n"
    "2 usage error, -o refused, a file could not be read or written, or standard\n"
    "output failed.\n";

}  // namespace

// The text is a literal with static storage, so the pointer stays valid for the whole run and is
// not freed.
const char* tree_usage() {
    return TREE_USAGE;
}

}  // namespace tovrin
