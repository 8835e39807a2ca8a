// tovrin-tree: inlines the integer constants of every Java file of a tree in one run,
// keeping the constants that other files or qualified uses still need.
#include <cstdio>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "driver/file_identity.h"
#include "driver/folder.h"
#include "driver/run_process.h"
#include "driver/source_text.h"
#include "scanner/text_search.h"
#include "tree/tree_console.h"
#include "tree/tree_diff.h"
#include "tree/tree_names.h"
#include "tree/tree_options.h"
#include "tree/tree_plan.h"
#include "tree/tree_project.h"
#include "tree/tree_report.h"
#include "tree/tree_run.h"
#include "tree/tree_run_plan.h"
#include "tree/tree_walk.h"

namespace {

// The status for trouble met in this file: bad options, an unreadable list, a refused output
// folder, failed standard output or exhausted memory. Other statuses of a run come from
// run_tree().
constexpr int EXIT_TROUBLE = 2;

// The names of a --files-from list; false (reported) when it cannot be read.
bool names_from_list(const tovrin::WalkPlan& walk, tovrin::Console& console,
                     std::vector<std::string>& names) {
    using tovrin::SourceText;
    SourceText list;
    list.keep_zero_bytes();
    tovrin::FileIdentity identity;
    const SourceText::Status status = walk.files_from == "-"
                                          ? list.read_standard_input()
                                          : list.read_file(walk.files_from.c_str(), identity);
    if (status == SourceText::READ_NO_MEMORY) throw std::bad_alloc();
    if (status != SourceText::READ_OK) {
        const bool opened = std::string(list.failure().doing()) != "open";
        console.say(walk.files_from + (opened ? ": cannot be read" : ": cannot be opened"));
        return false;
    }
    tovrin::read_name_list(std::string_view(list.data(), list.size()), walk.nul_separated, names);
    return true;
}

// Whether standard output took everything written to it; a failure is reported.
bool standard_output_kept(tovrin::Console& console) {
    const std::string error = console.output_failure();
    if (!error.empty()) console.say("standard output: " + error);
    return error.empty();
}

// Whether the name is one the run can take: a .java file or a folder.
bool java_or_folder(const std::string& name) {
    return tovrin::is_java_name(name) || tovrin::resolve_named_path(name).folder;
}

// The PATHs given that are neither a .java file nor a folder, each told as a usage error.
bool paths_usable(const tovrin::WalkPlan& walk, tovrin::Console& console) {
    bool usable = true;
    for (const std::string& path : walk.paths) {
        if (java_or_folder(path)) continue;
        console.say(tovrin::shown_path(path) +
                    " is neither a .java file nor a folder (tovrin-tree --help tells more)");
        usable = false;
    }
    return usable;
}

// Leaves out the listed names that are neither .java files nor folders, counted.
void skip_other_names(std::vector<std::string>& names, bool verbose, tovrin::Console& console,
                      size_t& skipped) {
    std::vector<std::string> taken;
    for (std::string& name : names) {
        if (java_or_folder(name)) {
            taken.push_back(std::move(name));
            continue;
        }
        ++skipped;
        if (verbose) console.say(tovrin::skipped_line(name));
    }
    names = std::move(taken);
}

// Lists what the run works on: the names given or listed, their projects, the files
// read for their uses; false (reported) where the run must stop before any work.
bool list_run(const tovrin::RunPlan& plan, tovrin::Console& console, tovrin::TreeSummary& summary,
              tovrin::TreeListing& listing) {
    const tovrin::WalkPlan& walk = plan.walk;
    std::vector<std::string> names = walk.paths;
    if (!walk.files_from.empty()) {
        if (!names_from_list(walk, console, names)) return false;
        skip_other_names(names, walk.verbose, console, summary.skipped);
    }
    listing = tovrin::list_files(names, walk.place, walk.names, walk.others, walk.workers);
    const tovrin::ProjectOutcome projects =
        tovrin::take_projects(walk, names, walk.files_from.empty(), listing);
    if (!projects.unreadable.empty()) {
        console.say(projects.unreadable + ": " + projects.unreadable_reason +
                    "; nothing is done, as what it sets aside is not known");
        return false;
    }
    if (walk.verbose) {
        for (const tovrin::ProjectNote& note : projects.notes) {
            console.say(tovrin::project_note_line(note));
        }
    }
    for (const std::string& path : tovrin::paths_without_java(walk.paths, listing)) {
        console.say(tovrin::no_java_words(path));
    }
    if (!walk.uses_from.empty()) {
        tovrin::add_uses_from(
            listing, tovrin::list_files(walk.uses_from, tovrin::PLACE_AS_GIVEN, tovrin::NAME_ONCE,
                                        tovrin::JAVA_FILES_ONLY, walk.workers));
    }
    if (plan.place.destination != tovrin::RESULTS_UNDER_FOLDER) return true;
    const std::vector<std::string> refusals =
        tovrin::output_refusals(plan.place.output_folder, names, listing.files,
                                tovrin::names_ignore_case(plan.place.output_folder));
    for (const std::string& refusal : refusals) console.say(refusal + "; nothing is written");
    return refusals.empty();
}

int run(const tovrin::RunPlan& plan, tovrin::Console& console) {
    if (!paths_usable(plan.walk, console)) return EXIT_TROUBLE;
    if (plan.place.destination == tovrin::RESULTS_UNDER_FOLDER) {
        const std::string refusal = tovrin::output_folder_refusal(plan.place.output_folder);
        if (!refusal.empty()) {
            console.say(refusal + "; nothing is written");
            return EXIT_TROUBLE;
        }
    }
    tovrin::TreeSummary summary;
    tovrin::TreeListing listing;
    if (!list_run(plan, console, summary, listing)) return EXIT_TROUBLE;
    if (plan.print.summary) {
        const tovrin::InterruptWords words = tovrin::interrupt_words(plan.place);
        tovrin::set_interrupt_words(words.before, words.counted, words.after);
    }
    // A kernel named in the environment that this processor lacks is told of before
    // the engine runs; the run goes on with the kernel chosen instead.
    const std::string kernel_note = tovrin::kernel_choice_note(tovrin::block_kernel_choice());
    if (!kernel_note.empty()) console.say(kernel_note);
    int status = tovrin::run_tree(plan, listing, console, summary);
    if (plan.print.json) console.out(tovrin::json_totals(summary, plan.print));
    if (!standard_output_kept(console)) status = EXIT_TROUBLE;
    if (plan.print.summary) console.say(tovrin::summary_line(summary, plan.print));
    if (plan.print.summary && status == 1) console.say(tovrin::fix_line(plan.print));
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (!tovrin::prepare_process()) return EXIT_TROUBLE;
    tovrin::use_binary_streams();
    const std::vector<std::string> arguments = tovrin::command_line(argc, argv);
    tovrin::TreeOptions options;
    std::string error;
    const bool parsed = tovrin::parse_tree_options(
        std::vector<std::string>(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end()),
        options, error);
    const tovrin::RunPlan plan =
        tovrin::plan_run(options, tovrin::stderr_is_terminal(),
                         parsed && options.mode == tovrin::TREE_DIFF ? tovrin::diff_base() : "");
    tovrin::Console console(plan.print.progress);
    if (!parsed) {
        console.say(error + " (tovrin-tree --help tells more)");
        return EXIT_TROUBLE;
    }
    if (options.help || options.version) {
        console.out(options.help ? tovrin::tree_usage() : "tovrin-tree " TOVRIN_VERSION "\n");
        return standard_output_kept(console) ? 0 : EXIT_TROUBLE;
    }
    try {
        return run(plan, console);
    } catch (const std::bad_alloc&) {
        console.say("not enough memory");
        return EXIT_TROUBLE;
    }
}
