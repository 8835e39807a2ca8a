#include "tree/tree_run_plan.h"

#include <thread>

namespace tovrin {

namespace {

unsigned workers_for(unsigned jobs) {
    if (jobs != 0) return jobs;
    const unsigned processors = std::thread::hardware_concurrency();
    return processors == 0 ? 1 : processors;
}

}  // namespace

RunPlan plan_run(const TreeOptions& options, bool terminal) {
    RunPlan plan;
    const bool to_folder = options.mode == TREE_OUTPUT_FOLDER;
    const bool cross_file = options.cross_file != CROSS_IGNORE;

    WalkPlan& walk = plan.walk;
    walk.paths = options.paths;
    walk.files_from = options.files_from;
    walk.nul_separated = options.nul_separated;
    // Without the cross-file passes nothing is read from other files.
    if (cross_file) walk.uses_from = options.uses_from;
    walk.place = options.files_from.empty() ? PLACE_IN_FOLDER_GIVEN : PLACE_AS_GIVEN;
    walk.names = to_folder ? NAME_EACH : NAME_ONCE;
    walk.others = options.copy_files ? OTHER_FILES_TOO : JAVA_FILES_ONLY;

    AnalysisPlan& analysis = plan.analysis;
    analysis.cross_file = cross_file;
    analysis.keeps = options.cross_file == CROSS_KEEP;
    analysis.world = options.closed_world ? CLOSED_WORLD : OPEN_WORLD;
    analysis.lists_inlined = options.json;
    analysis.diffs = options.mode == TREE_DIFF;
    analysis.workers = workers_for(options.jobs);
    analysis.memory = static_cast<size_t>(options.memory_mib) << 20;

    plan.place.destination = to_folder                       ? RESULTS_UNDER_FOLDER
                             : options.mode == TREE_IN_PLACE ? RESULTS_IN_PLACE
                                                             : RESULTS_NOWHERE;
    plan.place.output_folder = options.output_folder;

    PrintPlan& print = plan.print;
    print.json = options.json;
    print.lists_changed = options.mode == TREE_CHECK;
    print.zero_terminated = options.zero_terminated;
    print.prints_diffs = options.mode == TREE_DIFF;
    // Kept constants are counted by the summary and told one by one only when asked
    // for; report mode's needed constants are what it is run for.
    print.tells_needed = options.cross_file == CROSS_REPORT || options.verbose;
    print.needed_kept = options.cross_file == CROSS_KEEP;
    print.cross_file = cross_file;
    print.summary = !options.quiet && !options.json;
    print.progress = terminal && !options.quiet;

    plan.change_fails = options.mode == TREE_CHECK || options.mode == TREE_DIFF;
    return plan;
}

}  // namespace tovrin
