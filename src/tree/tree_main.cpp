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
#include "tree/tree_options.h"
#include "tree/tree_output.h"
#include "tree/tree_plan.h"
#include "tree/tree_report.h"
#include "tree/tree_run.h"
#include "tree/tree_walk.h"

namespace {

constexpr int EXIT_TROUBLE = 2;

void complain(const std::string& message) {
    const std::string line = "tovrin-tree: " + message + "\n";
    (void)std::fwrite(line.data(), 1, line.size(), stderr);
}

// The names of a --files-from list; false (reported) when it cannot be read.
bool names_from_list(const tovrin::TreeOptions& options, std::vector<std::string>& names) {
    using tovrin::SourceText;
    SourceText list;
    list.keep_zero_bytes();
    tovrin::FileIdentity identity;
    const SourceText::Status status = options.files_from == "-"
                                          ? list.read_standard_input()
                                          : list.read_file(options.files_from.c_str(), identity);
    if (status == SourceText::READ_NO_MEMORY) throw std::bad_alloc();
    if (status != SourceText::READ_OK) {
        const bool opened = std::string(list.failure().doing()) != "open";
        complain(options.files_from + (opened ? ": cannot be read" : ": cannot be opened"));
        return false;
    }
    tovrin::read_name_list(std::string_view(list.data(), list.size()), options.nul_separated,
                           names);
    return true;
}

std::string summary_line(const tovrin::TreeOptions& options, const tovrin::TreeSummary& s) {
    std::string line = std::to_string(s.seen) + " files seen, " + std::to_string(s.changed) +
                       " changed, " + std::to_string(s.unchanged) + " unchanged, " +
                       std::to_string(s.failed) + " failed; " + std::to_string(s.inlined) +
                       " constants inlined";
    if (options.cross_file == tovrin::CROSS_KEEP) line += ", " + std::to_string(s.kept) + " kept";
    if (options.cross_file == tovrin::CROSS_REPORT) {
        line += ", " + std::to_string(s.kept) + " of them needed elsewhere";
    }
    return line;
}

// Whether standard output took everything written to it; a failure is reported.
bool standard_output_kept() {
    const std::string& error = tovrin::standard_output_error();
    if (!error.empty()) complain("standard output: " + error);
    return error.empty();
}

int run(const tovrin::TreeOptions& options) {
    std::vector<std::string> names = options.paths;
    const bool from_list = !options.files_from.empty();
    if (from_list && !names_from_list(options, names)) return EXIT_TROUBLE;
    tovrin::TreeListing listing = tovrin::list_files(
        names, from_list ? tovrin::PLACE_AS_GIVEN : tovrin::PLACE_IN_FOLDER_GIVEN,
        options.mode == tovrin::TREE_OUTPUT_FOLDER ? tovrin::NAME_EACH : tovrin::NAME_ONCE,
        options.copy_files ? tovrin::OTHER_FILES_TOO : tovrin::JAVA_FILES_ONLY);
    // Without the cross-file passes nothing is read from other files.
    if (!options.uses_from.empty() && options.cross_file != tovrin::CROSS_IGNORE) {
        tovrin::add_uses_from(listing,
                              tovrin::list_files(options.uses_from, tovrin::PLACE_AS_GIVEN));
    }
    if (options.mode == tovrin::TREE_OUTPUT_FOLDER) {
        const std::vector<std::string> refusals =
            tovrin::output_refusals(options.output_folder, names, listing.files,
                                    tovrin::names_ignore_case(options.output_folder));
        for (const std::string& refusal : refusals) complain(refusal + "; nothing is written");
        if (!refusals.empty()) return EXIT_TROUBLE;
    }
    tovrin::TreeSummary summary;
    int status = tovrin::run_tree(options, listing, summary);
    if (options.json) tovrin::print_out(tovrin::json_totals(summary, options.cross_file));
    if (!standard_output_kept()) status = EXIT_TROUBLE;
    if (!options.quiet && !options.json) complain(summary_line(options, summary));
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (!tovrin::prepare_process()) return EXIT_TROUBLE;
    tovrin::use_binary_streams();
    const std::vector<std::string> arguments = tovrin::command_line(argc, argv);
    tovrin::TreeOptions options;
    std::string error;
    if (!tovrin::parse_tree_options(
            std::vector<std::string>(arguments.begin() + (arguments.empty() ? 0 : 1),
                                     arguments.end()),
            options, error)) {
        complain(error + " (tovrin-tree --help tells more)");
        return EXIT_TROUBLE;
    }
    if (options.help || options.version) {
        const std::string text =
            options.help ? tovrin::tree_usage() : "tovrin-tree " TOVRIN_VERSION "\n";
        tovrin::print_out(text);
        return standard_output_kept() ? 0 : EXIT_TROUBLE;
    }
    try {
        return run(options);
    } catch (const std::bad_alloc&) {
        complain("not enough memory");
        return EXIT_TROUBLE;
    }
}
