#include "tree/tree_run.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <new>
#include <set>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "driver/platform.h"
#include "inliner/cross_file.h"
#include "tree/tree_passes.h"
#include "tree/tree_progress.h"
#include "tree/tree_read.h"
#include "tree/tree_report.h"
#include "tree/tree_workers.h"

namespace tovrin {

namespace {

namespace fs = std::filesystem;

bool same_text(const std::vector<TextSpan>& spans, const SourceText& source) {
    size_t at = 0;
    for (const TextSpan& span : spans) {
        if (span.size() > source.size() - at ||
            std::memcmp(span.data(), source.data() + at, span.size()) != 0)
            return false;
        at += span.size();
    }
    return at == source.size();
}

size_t distinct_names(const RecordTable<ConstantDef>& defs) {
    std::unordered_set<std::string_view> names;
    for (const ConstantDef& def : defs) names.insert(def.name());
    return names.size();
}

// What the rewrite of one file came to.
struct FileResult {
    ReadFile file;
    bool changed = false;
    size_t inlined = 0;
    std::vector<KeptConstant> kept;
    std::vector<TextSpan> spans;  // points into the source text
    std::string diff;
    size_t index = 0;       // the file's place in path order
    std::string target;     // where the result is written, with -o
    bool in_batch = false;  // written into the batch, not yet placed
};

class TreeRun {
public:
    TreeRun(const TreeOptions& options, const std::vector<TreeFile>& files, TreeSummary& summary)
        : options_(options),
          files_(files),
          summary_(summary),
          progress_(stderr_is_terminal() && !options.quiet) {
        for (const TreeFile& file : files) paths_.push_back(file.path);
        for (const TreeFile& file : files) {
            if (file.identity.regular) inputs_.insert({file.identity.volume, file.identity.index});
        }
        workers_ = options.jobs != 0 ? options.jobs : std::thread::hardware_concurrency();
        if (workers_ == 0) workers_ = 1;
    }

    int run();

private:
    FileResult rewrite(size_t i) const;
    void rewrite_text(size_t i, FileResult& result) const;
    void finish(size_t i, FileResult& result);
    void flush();
    void on_placed(size_t n, bool placed);
    void tell_ready();
    void tell(FileResult& result);
    void report(size_t i, const FileResult& result);
    std::string write(size_t i, FileResult& result);
    std::string output_target(size_t i, FileResult& result);
    std::string write_failure(const FileResult& result) const;
    void fail(size_t i, const std::string& reason);

    const TreeOptions& options_;
    const std::vector<TreeFile>& files_;
    TreeSummary& summary_;
    Progress progress_;
    std::vector<std::string> paths_;
    std::set<std::pair<uint64_t, uint64_t>> inputs_;
    unsigned workers_ = 1;
    UseIndex uses_;
    // For each file, whether the first pass found constants in it or could not read it:
    // a file it read whole without a constant is left as it is.
    std::vector<char> to_rewrite_;
    bool change_found_ = false;
    // Files not told of yet, in path order from file told_ on: each is told of once it
    // and every file before it are placed, or need no placing.
    std::deque<FileResult> waiting_;
    size_t told_ = 0;
    std::vector<size_t> batched_;  // the index of each file added to the batch
    OutputBatch batch_;
    std::filesystem::path made_folder_;  // the -o folder last made, which later files share
};

int TreeRun::run() {
    if (options_.cross_file != CROSS_IGNORE) {
        gather_cross_file(files_, workers_, progress_, uses_, to_rewrite_);
    }
    const size_t window = 4 * static_cast<size_t>(workers_);
    run_in_order<FileResult>(
        files_.size(), workers_, window, [this](size_t i) { return rewrite(i); },
        [this](size_t i, FileResult& result) {
            finish(i, result);
            progress_.show("rewriting", i + 1, files_.size());
        });
    flush();
    progress_.erase();
    (void)std::fflush(stdout);
    if (summary_.failed != 0) return 2;
    return change_found_ ? 1 : 0;
}

FileResult TreeRun::rewrite(size_t i) const {
    FileResult result;
    try {
        // A file read whole without a constant has its content for result, which only
        // -o needs to read again, to write it.
        const bool as_it_is = !to_rewrite_.empty() && !to_rewrite_[i];
        if (as_it_is && options_.mode != TREE_OUTPUT_FOLDER) return result;
        result.file = read_whole(files_[i].path);
        const SourceText& source = *result.file.source;
        if (!result.file.error.empty()) return result;
        if (as_it_is) {
            result.spans.push_back({source.data(), source.size()});
        } else {
            rewrite_text(i, result);
        }
    } catch (const std::bad_alloc&) {
        result.spans.clear();
        result.diff.clear();
        result.file.error = "Not enough memory";
    }
    return result;
}

// The file's result: tovrin's, but for the constants kept.
void TreeRun::rewrite_text(size_t i, FileResult& result) const {
    const SourceText& source = *result.file.source;
    ConstantInliner inliner(source.data(), source.size(), TraceSink::discard());
    if (options_.cross_file != CROSS_IGNORE) {
        inliner.collect_constants();
        const FileFacts facts = examine_file(source.data(), inliner.defs, i);
        result.kept = needed_constants(facts, &uses_);
        if (options_.cross_file == CROSS_KEEP) {
            inliner.remove_records(records_kept(facts, result.kept));
        }
    }
    inliner.run(result.spans);
    result.inlined = distinct_names(inliner.defs);
    result.changed = !same_text(result.spans, source);
    if (options_.mode == TREE_DIFF && result.changed) {
        std::string after;
        for (const TextSpan& span : result.spans) after.append(span.data(), span.size());
        result.diff =
            unified_diff(files_[i].path, std::string_view(source.data(), source.size()), after);
    }
}

// Writes what a file came to, on the thread that consumes; it is printed and counted
// once it stands where it goes.
void TreeRun::finish(size_t i, FileResult& result) {
    result.index = i;
    if (result.file.error.empty()) result.file.error = write(i, result);
    result.spans.clear();
    result.file.source.reset();
    waiting_.push_back(std::move(result));
    if (batch_.full()) batch_.seal([this](size_t n, bool placed) { on_placed(n, placed); });
    tell_ready();
}

// Puts every file of the batch in place, then tells of every file waiting.
void TreeRun::flush() {
    batch_.commit([this](size_t n, bool placed) { on_placed(n, placed); });
    tell_ready();
}

void TreeRun::on_placed(size_t n, bool placed) {
    FileResult& result = waiting_[batched_[n] - told_];
    result.in_batch = false;
    if (!placed) result.file.error = write_failure(result);
}

// Tells of the files waiting, in order, up to the first still in the batch.
void TreeRun::tell_ready() {
    while (!waiting_.empty() && !waiting_.front().in_batch) {
        tell(waiting_.front());
        waiting_.pop_front();
        ++told_;
    }
}

// Prints and counts what a file came to.
void TreeRun::tell(FileResult& result) {
    const size_t i = result.index;
    ++summary_.seen;
    if (!result.file.error.empty()) {
        fail(i, result.file.error);
        return;
    }
    ++(result.changed ? summary_.changed : summary_.unchanged);
    summary_.inlined += result.inlined;
    summary_.kept += result.kept.size();
    if (result.changed && (options_.mode == TREE_CHECK || options_.mode == TREE_DIFF)) {
        change_found_ = true;
    }
    report(i, result);
}

void TreeRun::report(size_t i, const FileResult& result) {
    const std::string& path = files_[i].path;
    if (options_.json) {
        FileReport r{
            path, result.changed ? "changed" : "unchanged",           result.inlined, &result.kept,
            "",   options_.mode == TREE_DIFF ? &result.diff : nullptr};
        print(stdout, json_line(r, paths_, options_.cross_file));
        return;
    }
    const bool prints = !result.kept.empty() || (result.changed && options_.mode == TREE_CHECK) ||
                        !result.diff.empty();
    if (prints) progress_.erase();
    for (const KeptConstant& kept : result.kept) {
        print(stderr, report_line(path, kept, paths_, options_.cross_file == CROSS_KEEP));
    }
    if (options_.mode == TREE_CHECK && result.changed) print(stdout, path + "\n");
    if (options_.mode == TREE_DIFF) print(stdout, result.diff);
}

void TreeRun::fail(size_t i, const std::string& reason) {
    ++summary_.failed;
    const std::string& path = files_[i].path;
    if (options_.json) {
        FileReport r{path, "failed", 0, nullptr, reason, nullptr};
        print(stdout, json_line(r, paths_, options_.cross_file));
    } else {
        progress_.erase();
        print(stderr, "tovrin-tree: " + path + ": " + reason + "\n");
    }
}

// Writes the result where the mode wants it, into the batch; why not, or empty.
std::string TreeRun::write(size_t i, FileResult& result) {
    if (options_.mode == TREE_IN_PLACE && !result.changed) return std::string();
    if (options_.mode == TREE_OUTPUT_FOLDER) {
        std::string error = output_target(i, result);
        if (!error.empty()) return error;
    } else if (options_.mode == TREE_IN_PLACE) {
        result.target = files_[i].path;
    } else {
        return std::string();
    }
    clear_failure_reason();
    // -o never writes over an input, even one reached through a link or another name.
    bool onto_input = false;
    const OutputBatch::Refused refused = [this, &onto_input](const FileIdentity& found) {
        onto_input = found.regular && inputs_.count({found.volume, found.index}) != 0;
        return onto_input;
    };
    const OutputBatch::Refused none;
    const bool to_folder = options_.mode == TREE_OUTPUT_FOLDER;
    if (batch_.add(result.target.c_str(), result.file.identity, result.spans,
                   to_folder ? refused : none)) {
        batched_.push_back(i);
        result.in_batch = true;
        return std::string();
    }
    if (onto_input) return "its result would replace " + result.target + ", which is an input";
    return write_failure(result);
}

// Where -o puts the result, its folder made; why not, or empty.
std::string TreeRun::output_target(size_t i, FileResult& result) {
    const std::string& relative = files_[i].relative;
    if (relative.empty()) return "has no place under the -o folder";
    result.target = options_.output_folder + "/" + relative;
    const fs::path folder = fs::u8path(result.target).parent_path();
    if (folder == made_folder_) return std::string();
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return "cannot make the folder of " + result.target + ": " + error.message();
    made_folder_ = folder;
    return std::string();
}

// The report of a result that could not be written, with the system's reason.
std::string TreeRun::write_failure(const FileResult& result) const {
    if (options_.mode == TREE_IN_PLACE) return failure_reason();
    return "cannot write " + result.target + ": " + failure_reason();
}

}  // namespace

int run_tree(const TreeOptions& options, const std::vector<TreeFile>& files, TreeSummary& summary) {
    TreeRun run(options, files, summary);
    return run.run();
}

}  // namespace tovrin
