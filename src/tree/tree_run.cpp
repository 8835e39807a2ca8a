#include "tree/tree_run.h"

#include <chrono>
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

#include "driver/failure.h"
#include "driver/file_identity.h"
#include "driver/output_batch.h"
#include "driver/run_process.h"
#include "driver/source_text.h"
#include "inliner/cross_file.h"
#include "tree/tree_output.h"
#include "tree/tree_workers.h"

namespace tovrin {

namespace {

namespace fs = std::filesystem;

void print(std::FILE* stream, const std::string& text) {
    (void)std::fwrite(text.data(), 1, text.size(), stream);
}

// One line on a terminal's standard error telling how far the run is, redrawn at most
// ten times a second and erased at the end; nothing elsewhere.
class Progress {
public:
    explicit Progress(bool shown) : shown_(shown) {}
    ~Progress() { erase(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void show(const char* stage, size_t done, size_t total) {
        if (!shown_) return;
        const auto now = std::chrono::steady_clock::now();
        // Also after an erase: lines printed between two draws do not make them closer.
        if (done != total && now - last_ < std::chrono::milliseconds(100)) return;
        last_ = now;
        const std::string text = std::string("tovrin-tree: ") + stage + " " + std::to_string(done) +
                                 "/" + std::to_string(total) + " files";
        print(stderr,
              "\r" + text + std::string(text.size() < width_ ? width_ - text.size() : 0, ' '));
        (void)std::fflush(stderr);
        width_ = text.size();
        drawn_ = true;
    }
    void erase() {
        if (!drawn_) return;
        print(stderr, "\r" + std::string(width_, ' ') + "\r");
        (void)std::fflush(stderr);
        drawn_ = false;
    }

private:
    bool shown_;
    bool drawn_ = false;
    size_t width_ = 0;
    std::chrono::steady_clock::time_point last_;
};

// A file read whole, or why not.
struct ReadFile {
    std::unique_ptr<SourceText> source = std::make_unique<SourceText>();
    FileIdentity identity;
    std::string error;
};

ReadFile read_whole(const std::string& path) {
    ReadFile file;
    const SourceText::Status status = file.source->read_file(path.c_str(), file.identity);
    if (status == SourceText::READ_NO_MEMORY) file.error = "Not enough memory";
    if (status == SourceText::OPEN_FAILED || status == SourceText::READ_FAILED) {
        file.error = file.source->failure().reason();
    }
    return file;
}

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
    void gather_declared();
    void gather_uses();
    FileResult rewrite(size_t i) const;
    void rewrite_text(size_t i, FileResult& result) const;
    void finish(size_t i, FileResult& result);
    void flush();
    void on_placed(size_t n, const Failure& outcome);
    void tell_ready();
    void tell(FileResult& result);
    void report(size_t i, const FileResult& result);
    std::string write(size_t i, FileResult& result);
    std::string output_target(size_t i, FileResult& result);
    std::string write_failure(const FileResult& result, const Failure& failure) const;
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
        gather_declared();
        if (!uses_.empty()) gather_uses();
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

// The first pass: the names of the constants that other files may use. A file that
// cannot be read is passed over here; the rewrite reports it.
void TreeRun::gather_declared() {
    to_rewrite_.assign(files_.size(), 1);
    run_in_order<std::pair<FileFacts, bool>>(
        files_.size(), workers_, 4 * static_cast<size_t>(workers_),
        [this](size_t i) {
            try {
                const ReadFile file = read_whole(files_[i].path);
                if (!file.error.empty()) return std::make_pair(FileFacts{}, false);
                ConstantInliner inliner(file.source->data(), file.source->size(),
                                        TraceSink::discard());
                inliner.collect_constants();
                return std::make_pair(examine_file(file.source->data(), inliner.defs, i), true);
            } catch (const std::bad_alloc&) {
                return std::make_pair(FileFacts{}, false);
            }
        },
        [this](size_t i, std::pair<FileFacts, bool>& found) {
            const FileFacts& facts = found.first;
            to_rewrite_[i] = !found.second || !facts.constants.empty();
            uses_.add_declared(facts);
            progress_.show("looking for constants", i + 1, files_.size());
        });
}

// The second pass: where the files use those names.
void TreeRun::gather_uses() {
    run_in_order<std::vector<NamePlace>>(
        files_.size(), workers_, 4 * static_cast<size_t>(workers_),
        [this](size_t i) {
            try {
                const ReadFile file = read_whole(files_[i].path);
                if (!file.error.empty()) return std::vector<NamePlace>{};
                ConstantInliner inliner(file.source->data(), file.source->size(),
                                        TraceSink::discard());
                inliner.collect_constants();
                return uses_.find_uses(file.source->data(), inliner.defs, i);
            } catch (const std::bad_alloc&) {
                return std::vector<NamePlace>{};
            }
        },
        [this](size_t i, std::vector<NamePlace>& uses) {
            uses_.add_uses(std::move(uses));
            progress_.show("looking for uses", i + 1, files_.size());
        });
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
    if (batch_.full())
        batch_.seal([this](size_t n, const Failure& outcome) { on_placed(n, outcome); });
    tell_ready();
}

// Puts every file of the batch in place, then tells of every file waiting.
void TreeRun::flush() {
    batch_.commit([this](size_t n, const Failure& outcome) { on_placed(n, outcome); });
    tell_ready();
}

void TreeRun::on_placed(size_t n, const Failure& outcome) {
    FileResult& result = waiting_[batched_[n] - told_];
    result.in_batch = false;
    if (outcome.failed()) result.file.error = write_failure(result, outcome);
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
    // -o never writes over an input, even one reached through a link or another name.
    const OutputBatch::Refused refused = [this](const FileIdentity& found) {
        return found.regular && inputs_.count({found.volume, found.index}) != 0;
    };
    const OutputBatch::Refused none;
    const bool to_folder = options_.mode == TREE_OUTPUT_FOLDER;
    const OutputBatch::Added added = batch_.add(result.target.c_str(), result.file.identity,
                                                result.spans, to_folder ? refused : none);
    if (added.added()) {
        batched_.push_back(i);
        result.in_batch = true;
        return std::string();
    }
    if (added.refused) return "its result would replace " + result.target + ", which is an input";
    return write_failure(result, added.failure);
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
std::string TreeRun::write_failure(const FileResult& result, const Failure& failure) const {
    if (options_.mode == TREE_IN_PLACE) return failure.reason();
    return "cannot write " + result.target + ": " + failure.reason();
}

}  // namespace

int run_tree(const TreeOptions& options, const std::vector<TreeFile>& files, TreeSummary& summary) {
    TreeRun run(options, files, summary);
    return run.run();
}

}  // namespace tovrin
