// The options of a tovrin-tree run turned once into a plan: what to walk, how to
// analyse, where results go and how they are printed. Each stage takes its own part.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "inliner/cross_file.h"
#include "tree/tree_options.h"
#include "tree/tree_walk.h"

namespace tovrin {

// What the run lists, and how.
struct WalkPlan {
    std::vector<std::string> paths;
    std::string files_from;  // empty: the PATHs name the files; "-": standard input
    bool nul_separated = false;
    // Read for their uses only; empty where the cross-file passes do not run.
    std::vector<std::string> uses_from;
    // Each PATH's project is looked for: what git ignores and the patterns exclude is set
    // aside from the run's own files, read for its uses where the cross-file passes run,
    // and so are the project's other files unless --no-project.
    bool reads_uses = true;     // the cross-file passes run
    bool reads_project = true;  // the project's other files are read
    bool ignores = true;        // what git ignores is set aside
    std::vector<std::string> excludes;
    std::string output_folder;  // with -o: never read as the project's
    bool verbose = false;       // what was found of the projects is told
    PlaceOfResults place = PLACE_IN_FOLDER_GIVEN;
    NamesOfOneFile names = NAME_ONCE;
    OtherFiles others = JAVA_FILES_ONLY;
    unsigned workers = 1;  // the threads that list the folders
};

// How each file is analysed and rewritten.
struct AnalysisPlan {
    bool cross_file = true;  // the passes that learn what other files need run
    bool keeps = true;       // what other code needs stays; else it is only reported
    // The edit a reviewer accepts (ConstantInliner::edit()); else tovrin's rewrite, byte
    // for byte.
    bool careful = true;
    World world = OPEN_WORLD;
    bool lists_inlined = false;  // each file's inlined constants are listed (--json)
    bool diffs = false;          // a changed file's diff is made
    std::string diff_base;       // where the names in its headers start (diff_base())
    unsigned workers = 1;
    // The bytes that what the analysis found of the files may hold (--memory).
    size_t memory = size_t{256} << 20;
};

// Where the results go.
enum Destination {
    RESULTS_NOWHERE,      // --check, --diff: nothing is written
    RESULTS_IN_PLACE,     // -i
    RESULTS_UNDER_FOLDER  // -o DIR
};

struct PlacePlan {
    Destination destination = RESULTS_NOWHERE;
    std::string output_folder;  // with RESULTS_UNDER_FOLDER
};

// How what each file came to is printed.
struct PrintPlan {
    bool json = false;
    bool lists_changed = false;  // --check: the path of each file that would change
    bool zero_terminated = false;
    bool prints_diffs = false;
    bool tells_needed = false;  // a report line for each constant other code needs
    bool needed_kept = true;    // those constants stay (keep), or are only reported
    bool cross_file = true;     // JSON objects list the needed constants
    bool summary = true;        // the summary line on standard error
    bool progress = false;      // a progress line, where standard error is a terminal
    // --check, --diff: the arguments after "tovrin-tree" of the run that makes the
    // changes found, -i with the same files and the same decisions.
    std::vector<std::string> fix_arguments;
};

struct RunPlan {
    WalkPlan walk;
    AnalysisPlan analysis;
    PlacePlan place;
    PrintPlan print;
    bool change_fails = false;  // --check, --diff: a change found ends the run with 1
};

// The plan of a run with these options; `terminal` tells whether standard error is a
// terminal, `diff_base` where the names of --diff's headers start.
RunPlan plan_run(const TreeOptions& options, bool terminal,
                 const std::string& diff_base = std::string());

}  // namespace tovrin
