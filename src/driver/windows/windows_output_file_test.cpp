// OutputFile and OutputBatch on Windows, run under wine in the cross build: where the
// result goes and what the folder holds before and after.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/failure.h"
#include "driver/file_identity.h"
#include "driver/folder.h"
#include "driver/output_batch.h"
#include "driver/output_file.h"
#include "driver/run_process.h"

namespace tovrin {
namespace {

namespace fs = std::filesystem;

// The process readied as the programs ready it, once, before any output is opened:
// the new file an interrupt must remove is noted under a lock made there.
const bool prepared = prepare_process();

// A fresh folder, removed with what it holds at the end of the test.
class Folder {
public:
    Folder() {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = fs::temp_directory_path() / (std::string("tovrin_output_") + test->name());
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    std::string operator/(const std::string& name) const { return (path_ / name).u8string(); }

    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(path_)) {
            found.insert(entry.path().filename().u8string());
        }
        return found;
    }

private:
    fs::path path_;
};

void put(const std::string& path, const std::string& content) {
    std::ofstream(fs::u8path(path), std::ios::binary) << content;
}

std::string get(const std::string& path) {
    std::ifstream in(fs::u8path(path), std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

FileIdentity identity(const std::string& path) {
    FileIdentity found;
    EXPECT_TRUE(path_identity(path, found)) << path;
    return found;
}

const std::vector<std::string_view> RESULT = {{"new ", 4}, std::string_view(), {"text\r\n\x1a", 7}};
const std::string WRITTEN = "new text\r\n\x1a";

// One output path and what it holds before the run: nothing is seen there before the
// commit but what was there, and afterwards the result alone, with no file left
// beside it. The input itself, given as the output, is replaced as any file is.
struct OneOutput {
    const char* what;
    const char* output;
    const char* old;  // the output's content before the run; nullptr: it is new
};

const OneOutput ONE_OUTPUT[] = {
    {"a new output", "Out.java", nullptr},
    {"an existing output replaced", "Out.java", "old content, longer than the new\n"},
    {"the input as its own output", "In.java", "in"},
};

TEST(WindowsOutputFile, PutsTheResultInPlaceOnlyAtTheCommit) {
    ASSERT_TRUE(prepared);
    for (const OneOutput& row : ONE_OUTPUT) {
        SCOPED_TRACE(row.what);
        Folder folder;
        put(folder / "In.java", "in");
        if (row.old != nullptr) put(folder / row.output, row.old);
        const std::set<std::string> before = folder.names();
        OutputFile output;
        ASSERT_FALSE(
            output.open((folder / row.output).c_str(), identity(folder / "In.java")).failed());
        EXPECT_EQ(folder.names().count(row.output), row.old != nullptr ? 1u : 0u);
        if (row.old != nullptr) {
            EXPECT_EQ(get(folder / row.output), row.old);
        }
        ASSERT_FALSE(output.commit(RESULT).failed());
        EXPECT_EQ(get(folder / row.output), WRITTEN);
        std::set<std::string> after = before;
        after.insert(row.output);
        EXPECT_EQ(folder.names(), after);
    }
}

// The entry `name` of the test folder, added to the batch through the folder opened as
// a caller of the batch opens the folders it writes into.
OutputBatch::Added add(OutputBatch& batch, const Folder& folder, const std::string& name,
                       const FileIdentity& input,
                       const OutputBatch::Refused& refused = OutputBatch::Refused(),
                       bool only_input = false) {
    FolderHandle handle;
    FileIdentity identity;
    EXPECT_FALSE(open_named_folder(folder / ".", handle, identity).failed());
    return batch.add_in(handle, name, input, RESULT, std::string_view(), refused, only_input);
}

// A file at an output path that the batch's question refuses is left as it was, and
// the refusal told apart from a failure.
TEST(WindowsOutputBatch, RefusedFileIsLeftAlone) {
    Folder folder;
    put(folder / "In.java", "in");
    const FileIdentity input = identity(folder / "In.java");
    OutputBatch batch;
    const OutputBatch::Refused inputs = [&](const FileIdentity& found) {
        return same_file(found, input);
    };
    const OutputBatch::Added added = add(batch, folder, "In.java", input, inputs);
    EXPECT_TRUE(added.refused);
    EXPECT_FALSE(added.added());
    EXPECT_EQ(get(folder / "In.java"), "in");
    EXPECT_EQ(folder.names(), (std::set<std::string>{"In.java"}));
}

// Every file of a batch is placed and told of, in the order added, across seals.
TEST(WindowsOutputBatch, PlacesEveryFileAndTellsEachInOrder) {
    Folder folder;
    put(folder / "In.java", "in");
    put(folder / "Old.java", "old\n");
    const FileIdentity input = identity(folder / "In.java");
    OutputBatch batch;
    std::vector<std::pair<size_t, bool>> told;
    const OutputBatch::Placed tell = [&](size_t n, const Failure& outcome) {
        told.push_back({n, outcome.failed()});
    };
    for (const char* name : {"A.java", "Old.java", "B.java"}) {
        ASSERT_TRUE(add(batch, folder, name, input).added()) << name;
        if (batch.full()) batch.seal(tell);
    }
    batch.commit(tell);
    EXPECT_EQ(told, (std::vector<std::pair<size_t, bool>>{{0, false}, {1, false}, {2, false}}));
    for (const char* name : {"A.java", "Old.java", "B.java"}) {
        EXPECT_EQ(get(folder / name), WRITTEN) << name;
    }
    EXPECT_EQ(get(folder / "In.java"), "in");
    EXPECT_EQ(folder.names(), (std::set<std::string>{"In.java", "A.java", "Old.java", "B.java"}));
}

// An output that is to replace only its input, as read, is left alone when the input
// changed after it was read: each row changes In.java before the batch takes it and
// names what In.java then holds (nullptr: nothing, it is not made anew).
TEST(WindowsOutputBatch, ReplacesOnlyTheInputAsItWasRead) {
    struct Row {
        const char* change;
        const char* left;
    };
    const Row rows[] = {
        {"none", "new text\r\n\x1a"},
        {"edited", "in, edited"},
        {"renamed over", "saved"},
        {"moved away", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.change);
        Folder folder;
        const std::string in = folder / "In.java";
        put(in, "in");
        const FileIdentity read = identity(in);
        const std::string change = row.change;
        if (change == "edited") put(in, "in, edited");
        if (change == "renamed over") {
            put(folder / "Saved.java", "saved");
            fs::rename(fs::u8path(folder / "Saved.java"), fs::u8path(in));
        }
        if (change == "moved away") fs::rename(fs::u8path(in), fs::u8path(folder / "Away.java"));
        OutputBatch batch;
        const OutputBatch::Added added =
            add(batch, folder, "In.java", read, OutputBatch::Refused(), true);
        if (change == "none") {
            EXPECT_TRUE(added.added());
        } else {
            EXPECT_EQ(added.failure.reason(), "changed during the run; left as it is");
        }
        batch.commit([](size_t, const Failure&) {});
        if (row.left != nullptr) {
            EXPECT_EQ(get(in), row.left);
        }
        EXPECT_EQ(folder.names(),
                  (std::set<std::string>{row.left != nullptr ? "In.java" : "Away.java"}));
    }
}

// An input with a second name, to be replaced only as read, is written in place: both
// names show the result and stay one file, with nothing left beside them.
TEST(WindowsOutputBatch, WritesAnInputWithASecondNameInPlace) {
    Folder folder;
    const std::string in = folder / "In.java";
    put(in, "in, longer than the new text\n");
    fs::create_hard_link(fs::u8path(in), fs::u8path(folder / "Other.java"));
    OutputBatch batch;
    const OutputBatch::Added added =
        add(batch, folder, "In.java", identity(in), OutputBatch::Refused(), true);
    EXPECT_TRUE(added.added()) << added.failure.reason();
    batch.commit([](size_t, const Failure&) {});
    EXPECT_EQ(get(in), WRITTEN);
    EXPECT_EQ(get(folder / "Other.java"), WRITTEN);
    EXPECT_TRUE(same_entry(identity(in), identity(folder / "Other.java")));
    EXPECT_EQ(folder.names(), (std::set<std::string>{"In.java", "Other.java"}));
}

}  // namespace
}  // namespace tovrin
