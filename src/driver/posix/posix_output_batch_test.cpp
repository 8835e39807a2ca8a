#include "posix_output_batch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "posix_test_files.h"

namespace tovrin {
namespace {

using namespace testing_files;

// The test folder, opened as a caller of the batch opens the folders it writes into.
FolderHandle opened(const Folder& folder) {
    FolderHandle handle;
    FileIdentity identity;
    EXPECT_FALSE(open_named_folder(folder / ".", handle, identity).failed());
    return handle;
}

OutputBatch::Added add(OutputBatch::Pipeline& batch, const FolderHandle& folder,
                       const std::string& name, const FileIdentity& input,
                       bool only_input = false) {
    return batch.add_in(folder, name, input, RESULT, std::string_view(), OutputBatch::Refused(),
                        only_input);
}

// A batch shows nothing at its paths before the commit, then every result: a new
// output, an existing one replaced with its mode kept, one held in place by a second
// hard link. A file whose path became a folder meanwhile fails alone, with its own
// reason.
TEST(OutputBatch, PutsEveryFileInPlaceAndTellsEachFailure) {
    Folder folder;
    put(folder / "In.java", "in");
    put(folder / "Old.java", "old\n");
    ASSERT_EQ(chmod((folder / "Old.java").c_str(), 0640), 0);
    put(folder / "Linked.java", "linked\n");
    ASSERT_EQ(link((folder / "Linked.java").c_str(), (folder / "Other.java").c_str()), 0);
    const FileIdentity input = identity_of(folder / "In.java");
    const FolderHandle dir = opened(folder);
    OutputBatch::Pipeline batch;
    for (const char* name : {"New.java", "Old.java", "Linked.java", "Taken.java"}) {
        ASSERT_TRUE(add(batch, dir, name, input).added()) << name;
    }
    EXPECT_EQ(folder.names(),
              (std::set<std::string>{"In.java", "Old.java", "Linked.java", "Other.java"}));
    EXPECT_EQ(get(folder / "Old.java"), "old\n");
    ASSERT_EQ(mkdir((folder / "Taken.java").c_str(), 0755), 0);
    put(folder / "Taken.java/Inner.java", "inner");
    std::vector<std::pair<size_t, int>> told;
    batch.commit([&](size_t k, const Failure& outcome) {
        told.push_back({k, outcome.failed() ? outcome.code() : 0});
    });
    EXPECT_EQ(told, (std::vector<std::pair<size_t, int>>{{0, 0}, {1, 0}, {2, 0}, {3, EISDIR}}));
    EXPECT_EQ(folder.names(), (std::set<std::string>{"In.java", "New.java", "Old.java",
                                                     "Linked.java", "Other.java", "Taken.java"}));
    for (const char* name : {"New.java", "Old.java", "Linked.java", "Other.java"}) {
        EXPECT_EQ(get(folder / name), "new text\n") << name;
    }
    EXPECT_EQ(stat_of(folder / "Old.java").st_mode & 07777, 0640u);
}

// Files sealed go in place at the next seal and are told of once their folder is
// synced, numbered across seals. A symbolic link at an output's name is replaced by
// the result, never followed: the file it names keeps its text.
TEST(OutputBatch, SealedFilesGoInPlaceAtTheNextSealAndLinksAreNotFollowed) {
    Folder folder;
    put(folder / "In.java", "in");
    put(folder / "Target.java", "old\n");
    ASSERT_EQ(symlink("Target.java", (folder / "Link.java").c_str()), 0);
    const FileIdentity input = identity_of(folder / "In.java");
    std::vector<size_t> told;
    const auto tell = [&](size_t n, const Failure& outcome) {
        EXPECT_FALSE(outcome.failed()) << n;
        told.push_back(n);
    };
    const FolderHandle dir = opened(folder);
    OutputBatch::Pipeline batch;
    ASSERT_TRUE(add(batch, dir, "A.java", input).added());
    ASSERT_TRUE(add(batch, dir, "Link.java", input).added());
    batch.seal(tell);
    const std::set<std::string> before{"In.java", "Target.java", "Link.java"};
    EXPECT_EQ(folder.names(), before);
    EXPECT_EQ(get(folder / "Target.java"), "old\n");
    ASSERT_TRUE(add(batch, dir, "B.java", input).added());
    batch.seal(tell);
    EXPECT_EQ(get(folder / "A.java"), "new text\n");
    EXPECT_EQ(get(folder / "Link.java"), "new text\n");
    EXPECT_TRUE(told.empty());
    batch.commit(tell);
    EXPECT_EQ(told, (std::vector<size_t>{0, 1, 2}));
    EXPECT_EQ(get(folder / "B.java"), "new text\n");
    EXPECT_TRUE(S_ISREG(lstat_of(folder / "Link.java").st_mode));
    EXPECT_EQ(get(folder / "Target.java"), "old\n");
}

// An output that is to replace only its input, as read, is left alone when the input
// changed after it was read: before the output was opened, or after it was written and
// before it was put in place. Each row changes In.java at one of those moments and
// names what In.java then holds; the unchanged input is replaced. An input with a
// second name (Other.java) is written in place, so both names show the result.
TEST(OutputBatch, ReplacesOnlyTheInputAsItWasRead) {
    struct Row {
        const char* change;
        const char* left;  // what In.java holds after the commit; nullptr: nothing
        bool before_open;
        bool linked;
    };
    const Row rows[] = {
        {"none", "new text\n", false, false},      {"edited", "in, edited\n", false, false},
        {"edited", "in, edited\n", true, false},   {"same size", "IN\n", false, false},
        {"renamed over", "saved\n", false, false}, {"renamed over", "saved\n", true, false},
        {"moved away", nullptr, false, false},     {"moved away", nullptr, true, false},
        {"none", "new text\n", false, true},       {"edited", "in, edited\n", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.change) + (row.before_open ? ", before the open" : "") +
                     (row.linked ? ", linked" : ""));
        Folder folder;
        const std::string in = folder / "In.java";
        put(in, "in\n");
        // Its times go back, so that a change within the clock's step still shows.
        const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, in.c_str(), old, 0), 0);
        if (row.linked) {
            ASSERT_EQ(link(in.c_str(), (folder / "Other.java").c_str()), 0);
        }
        const FileIdentity read = identity_of(in);
        const std::string change = row.change;
        const auto make_change = [&] {
            if (change == "edited") put(in, "in, edited\n");
            if (change == "same size") {
                const int fd = open(in.c_str(), O_WRONLY);
                ASSERT_EQ(write(fd, "IN\n", 3), 3);
                close(fd);
            }
            if (change == "renamed over") {
                put(folder / "Saved.java", "saved\n");
                ASSERT_EQ(rename((folder / "Saved.java").c_str(), in.c_str()), 0);
            }
            if (change == "moved away") {
                ASSERT_EQ(rename(in.c_str(), (folder / "Away.java").c_str()), 0);
            }
        };
        if (row.before_open) make_change();
        OutputBatch::Pipeline batch;
        const OutputBatch::Added added = add(batch, opened(folder), "In.java", read, true);
        std::vector<std::string> told;
        if (row.before_open) {
            EXPECT_EQ(added.failure.reason(), "changed during the run; left as it is");
        } else {
            ASSERT_TRUE(added.added());
            batch.seal([&](size_t, const Failure& outcome) { told.push_back(outcome.reason()); });
            make_change();
            batch.commit([&](size_t, const Failure& outcome) {
                told.push_back(outcome.failed() ? outcome.reason() : "placed");
            });
            EXPECT_EQ(told, (std::vector<std::string>{change == "none"
                                                          ? "placed"
                                                          : "changed during the run; left as "
                                                            "it is"}));
        }
        std::set<std::string> names{"In.java"};
        if (row.left == nullptr) names = {"Away.java"};
        if (row.linked) names.insert("Other.java");
        EXPECT_EQ(folder.names(), names);
        if (row.left != nullptr) {
            EXPECT_EQ(get(in), row.left);
        }
        if (row.linked) {
            EXPECT_EQ(get(folder / "Other.java"), row.left);
            EXPECT_EQ(stat_of(in).st_ino, stat_of(folder / "Other.java").st_ino);
        }
    }
}

// Files above `limit` bytes cannot be written while it lives: a write that would pass
// it writes what fits, and the next fails with EFBIG (SIGXFSZ is ignored meanwhile).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit) {
        EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &before_), 0);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lower = before_;
        lower.rlim_cur = limit;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &lower), 0);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit() {
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &before_), 0);
        (void)std::signal(SIGXFSZ, previous_);
    }

private:
    struct rlimit before_ {};
    void (*previous_)(int) = SIG_DFL;
};

// An input with a second name is written in place; when that write fails partway
// (past a file size limit: a short write, then EFBIG), the input's old text is written
// back and cut to its length before the write's failure is told: both names show the
// old text byte for byte. Where the old text is itself past the limit and cannot be
// written back whole, the failure says so. Each row: the old text's size, the new
// text's, and whether the old text can be written back.
TEST(OutputBatch, InputWrittenInPlaceGetsItsOldTextBackWhenTheWriteFails) {
    constexpr rlim_t LIMIT = 4096;
    struct Row {
        size_t old_size;
        size_t new_size;
        bool restored;
    };
    const Row rows[] = {
        {100, 4 * LIMIT, true},
        {3000, LIMIT + 1, true},
        {0, 2 * LIMIT, true},
        {2 * LIMIT, 3 * LIMIT, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("old " + std::to_string(row.old_size) + ", new " +
                     std::to_string(row.new_size));
        Folder folder;
        const std::string in = folder / "In.java";
        std::string old_text;
        for (size_t k = 0; k < row.old_size; ++k) old_text += static_cast<char>('a' + k % 26);
        put(in, old_text);
        ASSERT_EQ(link(in.c_str(), (folder / "Other.java").c_str()), 0);
        const FileIdentity read = identity_of(in);
        const std::string new_text(row.new_size, 'N');
        OutputBatch::Added added;
        {
            const FileSizeLimit limit(LIMIT);
            OutputBatch::Pipeline batch;
            added = batch.add_in(opened(folder), "In.java", read, {new_text}, old_text,
                                 OutputBatch::Refused(), true);
        }
        ASSERT_TRUE(added.failure.failed());
        EXPECT_EQ(added.failure.code(), EFBIG);
        EXPECT_STREQ(added.failure.doing(), "write");
        EXPECT_EQ(added.failure.left_torn(), !row.restored);
        const std::string reason = Failure("write", EFBIG).reason();
        EXPECT_EQ(added.failure.reason(),
                  row.restored ? reason : reason + Failure::NOT_RESTORED_WORDS);
        if (row.restored) {
            const std::string left = get(in);
            EXPECT_TRUE(left == old_text) << "In.java holds " << left.size() << " bytes, "
                                          << std::count(left.begin(), left.end(), 'N') << " new";
            EXPECT_EQ(stat_of(in).st_size, static_cast<off_t>(row.old_size));
        }
        EXPECT_EQ(stat_of(in).st_ino, stat_of(folder / "Other.java").st_ino);
        EXPECT_EQ(folder.names(), (std::set<std::string>{"In.java", "Other.java"}));
    }
}

// Where no file can be unnamed, each new file has a temporary name until it is put in
// place, which a SIGKILL would leave: a caller that seals the batch whenever it is full
// never has more than two steps of such names in the folder, and every file still goes
// in place, told of once, with no temporary name left.
TEST(OutputBatch, KeepsFewTemporaryNamesWhereFilesCannotBeUnnamed) {
    struct UnnamedRefused {
        UnnamedRefused() { allow_unnamed_files(false); }
        ~UnnamedRefused() { allow_unnamed_files(true); }
    } refused;
    Folder folder;
    put(folder / "In.java", "in");
    const FileIdentity input = identity_of(folder / "In.java");
    const auto temporaries = [&folder] {
        size_t count = 0;
        for (const std::string& name : folder.names()) count += name.rfind(".tovrin-", 0) == 0;
        return count;
    };
    const size_t most = 2 * OutputBatch::Pipeline::NAMED_LIMIT;
    std::vector<size_t> told;
    const auto tell = [&](size_t n, const Failure& outcome) {
        EXPECT_FALSE(outcome.failed()) << n;
        told.push_back(n);
    };
    constexpr size_t FILES = 40;
    std::set<std::string> expected{"In.java"};
    const FolderHandle dir = opened(folder);
    OutputBatch::Pipeline batch;
    for (size_t n = 0; n < FILES; ++n) {
        const std::string name = "F" + std::to_string(n) + ".java";
        expected.insert(name);
        ASSERT_TRUE(add(batch, dir, name, input).added()) << name;
        EXPECT_LE(temporaries(), most) << "after " << name;
        if (batch.full()) batch.seal(tell);
    }
    batch.commit(tell);
    std::vector<size_t> all(FILES);
    for (size_t n = 0; n < FILES; ++n) all[n] = n;
    EXPECT_EQ(told, all);
    EXPECT_EQ(folder.names(), expected);
    expected.erase("In.java");
    for (const std::string& name : expected) EXPECT_EQ(get(folder / name), "new text\n") << name;
}

}  // namespace
}  // namespace tovrin
