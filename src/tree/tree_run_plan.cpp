#include "tree/tree_run_plan.h"

#include <thread>

namespace tovrin {

namespace {

unsigned workers_for(unsigned jobs) {
    if (jobs != 0) return jobs;
    const unsigned processors = std::thread::hardware_concurrency();
    return processors == 0 ? 1 : processors;
}

// The arguments of the -i run that makes what a --check or --diff run finds.
std::vector<std::string> fix_arguments(const TreeOptions& options) {
    std::vector<std::string> arguments = {"-i"};
    if (options.cross_file == CROSS_REPORT) arguments.push_back("--cross-file=report");
    if (options.cross_file == CROSS_IGNORE) arguments.push_back("--cross-file=ignore");
    if (options.closed_world) arguments.push_back("--closed-world");
    if (!options.project) arguments.push_back("--no-project");
    if (!options.ignores) arguments.push_back("--no-ignore");
    for (const std::string& pattern : options.excludes) arguments.push_back("--exclude=" + pattern);
    for (const std::string& path : options.uses_from) arguments.push_back("--uses-from=" + path);
    if (!options.files_from.empty()) {
        if (options.nul_separated) arguments.push_back("-0");
        arguments.push_back("--files-from=" + options.files_from);
        return arguments;
    }
    for (const std::string& path : options.paths) {
        if (path.size() > 1 && path[0] == '-') {
            arguments.push_back("--");
            break;
        }
    }
    arguments.insert(arguments.end(), options.paths.begin(), options.paths.end());
    return arguments;
}

}  // namespace

namespace {

// What the run lists, and how.
WalkPlan walk_plan(const TreeOptions& options) {
    const bool cross_file = options.cross_file != CROSS_IGNORE;
    WalkPlan walk;
    walk.paths = options.paths;
    walk.files_from = options.files_from;
    walk.nul_separated = options.nul_separated;
    // Without the cross-file passes nothing is read from other files.
    if (cross_file) walk.uses_from = options.uses_from;
    walk.reads_uses = cross_file;
    walk.reads_project = cross_file && options.project;
    walk.ignores = options.ignores;
    walk.excludes = options.excludes;
    walk.output_folder = options.output_folder;
    walk.verbose = options.verbose;
    walk.place = options.files_from.empty() ? PLACE_IN_FOLDER_GIVEN : PLACE_AS_GIVEN;
    walk.names = options.mode == TREE_OUTPUT_FOLDER ? NAME_EACH : NAME_ONCE;
    walk.others = options.copy_files ? OTHER_FILES_TOO : JAVA_FILES_ONLY;
    walk.workers = workers_for(options.jobs);
    return walk;
}

// How what each file came to is printed.
PrintPlan print_plan(const TreeOptions& options, bool terminal) {
    PrintPlan print;
    print.json = options.json;
    print.lists_changed = options.mode == TREE_CHECK;
    print.zero_terminated = options.zero_terminated;
    print.prints_diffs = options.mode == TREE_DIFF;
    // Kept constants are counted by the summary and told one by one only when asked
    // for; report mode's needed constants are what it is run for.
    print.tells_needed = options.cross_file == CROSS_REPORT || options.verbose;
    print.needed_kept = options.cross_file == CROSS_KEEP;
    print.cross_file = options.cross_file != CROSS_IGNORE;
    print.summary = !options.quiet && !options.json;
    print.progress = terminal && !options.quiet;
    if (options.mode == TREE_CHECK || options.mode == TREE_DIFF) {
        print.fix_arguments = fix_arguments(options);
    }
    return print;
}

}  // namespace

RunPlan plan_run(const TreeOptions& options, bool terminal, const std::string& diff_base) {
    RunPlan plan;
    plan.walk = walk_plan(options);

    AnalysisPlan& analysis = plan.analysis;
    analysis.cross_file = options.cross_file != CROSS_IGNORE;
    analysis.careful = options.cross_file != CROSS_IGNORE;
    analysis.keeps = options.cross_file == CROSS_KEEP;
    analysis.world = options.closed_world ? CLOSED_WORLD : OPEN_WORLD;
    analysis.lists_inlined = options.json;
    analysis.diffs = options.mode == TREE_DIFF;
    analysis.diff_base = diff_base;
    analysis.workers = workers_for(options.jobs);
    analysis.memory = static_cast<size_t>(options.memory_mib) << 20;

    plan.place.destination = options.mode == TREE_OUTPUT_FOLDER ? RESULTS_UNDER_FOLDER
                             : options.mode == TREE_IN_PLACE    ? RESULTS_IN_PLACE
                                                                : RESULTS_NOWHERE;
    plan.place.output_folder = options.output_folder;
    plan.print = print_plan(options, terminal);
    plan.change_fails = options.mode == TREE_CHECK || options.mode == TREE_DIFF;
    return plan;
}

}  // namespace tovrin
