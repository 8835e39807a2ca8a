#include "tree/tree_scan.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include "tree/tree_walk.h"
#include "tree/tree_workers.h"

namespace tovrin {

namespace {

// A folder found and not yet opened: its entry in the folder it was found in, open.
struct FoundFolder {
    FolderHandle parent;
    FolderScan::Entry* entry = nullptr;
};

// The folders found and not yet opened, shared by the threads of one scan. A thread
// waits while there is none and another may still find some; the scan ends once none
// waits and no thread is at work, or a thread failed.
class ScanQueue {
public:
    void push(std::vector<FoundFolder>& found) {
        if (found.empty()) return;
        const std::lock_guard<std::mutex> held(lock_);
        // The last found is taken first: reversed, the first of a folder is.
        for (auto at = found.rbegin(); at != found.rend(); ++at) waiting_.push_back(*at);
        found.clear();
        if (idle_ != 0) work_.notify_all();
    }

    // The next folder to open, once one waits; false once the scan is over. `done`
    // says the thread finished the one it took before.
    bool take(FoundFolder& next, bool done) {
        std::unique_lock<std::mutex> held(lock_);
        if (done) --at_work_;
        if (waiting_.empty() && at_work_ == 0) work_.notify_all();
        ++idle_;
        work_.wait(held, [this] { return stopped_ || !waiting_.empty() || at_work_ == 0; });
        --idle_;
        if (stopped_ || waiting_.empty()) return false;
        next = std::move(waiting_.back());
        waiting_.pop_back();
        ++at_work_;
        return true;
    }

    // Ends the scan for every thread, with what one of them threw.
    void stop(std::exception_ptr failure) {
        const std::lock_guard<std::mutex> held(lock_);
        if (!failure_) failure_ = std::move(failure);
        stopped_ = true;
        work_.notify_all();
    }
    std::exception_ptr failure() const { return failure_; }

private:
    std::mutex lock_;
    std::condition_variable work_;
    std::vector<FoundFolder> waiting_;
    size_t at_work_ = 0;
    size_t idle_ = 0;
    bool stopped_ = false;
    std::exception_ptr failure_;
};

// Whether the walk takes the entry, by its name and kind.
bool taken(const FolderEntry& entry, OtherFiles others) {
    if (entry.name.empty()) return false;
    const bool every = others == OTHER_FILES_TOO;
    if (entry.name[0] == '.' && (!every || entry.name == ".git")) return false;
    if (entry.kind == ENTRY_FOLDER) return true;
    return entry.kind == ENTRY_REGULAR && (every || is_java_name(entry.name));
}

// Lists the open folder into `scan`, looks at each file taken, and adds each folder
// taken to `found`.
void list_into(const FolderHandle& folder, OtherFiles others, FolderScan& scan,
               std::vector<FoundFolder>& found) {
    std::vector<FolderEntry> entries;
    scan.listed = list_folder(folder, entries);
    for (FolderEntry& entry : entries) {
        if (!taken(entry, others)) continue;
        scan.entries.emplace_back();
        scan.entries.back().entry = std::move(entry);
    }
    for (FolderScan::Entry& entry : scan.entries) {
        if (entry.entry.kind == ENTRY_FOLDER) {
            found.push_back(FoundFolder{folder, &entry});
            continue;
        }
        EntryKind kind = ENTRY_OTHER;
        (void)look_at_entry(folder, entry.entry.name, entry.identity, kind);
    }
}

// Opens the folder found and lists it, adding the folders found in it.
void open_and_list(const FoundFolder& at, OtherFiles others, std::vector<FoundFolder>& found) {
    FolderScan::Entry& entry = *at.entry;
    FolderHandle inside;
    entry.opened = open_folder_in(at.parent, entry.entry.name, inside, entry.identity);
    if (entry.opened.failed()) return;
    entry.inside = std::make_unique<FolderScan>();
    list_into(inside, others, *entry.inside, found);
}

// One thread's part of a scan.
void scan_work(ScanQueue& queue, OtherFiles others) {
    std::vector<FoundFolder> found;
    bool done = false;
    try {
        for (FoundFolder next; queue.take(next, done); done = true) {
            open_and_list(next, others, found);
            next = FoundFolder{};
            queue.push(found);
        }
    } catch (...) {
        queue.stop(std::current_exception());
    }
}

// The most threads that list folders at once. Each holds open the folders between the
// one it lists and the folder given, so that the folders found in them can be opened
// through them: a few threads take most of the listing's time off the run, and more
// would hold more folders open than a low limit of open files lets a run have.
constexpr unsigned MOST_LISTING_THREADS = 4;

}  // namespace

FolderScan scan_folder(const FolderHandle& folder, OtherFiles others, unsigned workers) {
    FolderScan scan;
    ScanQueue queue;
    {
        std::vector<FoundFolder> found;
        list_into(folder, others, scan, found);
        queue.push(found);
    }
    std::vector<std::thread> threads;
    if (workers > 1) {
        threads = start_workers(std::min(workers, MOST_LISTING_THREADS), [&queue, others] {
            hold_interrupts_in_this_thread();
            scan_work(queue, others);
        });
    }
    if (threads.empty()) scan_work(queue, others);
    for (std::thread& thread : threads) thread.join();
    if (queue.failure()) std::rethrow_exception(queue.failure());
    return scan;
}

}  // namespace tovrin
