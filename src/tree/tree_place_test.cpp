#include "tree/tree_place.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tree/tree_read.h"
#include "tree/tree_report.h"

namespace tovrin {
namespace {

namespace fs = std::filesystem;

std::string content_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A folder of files A.java to D.java, each holding its own name, listed for a run.
struct Tree {
    // A folder of the test's own, as tests (and builds) may run at once.
    fs::path root =
        fs::temp_directory_path() / ("tovrin-place-" + std::to_string(std::random_device{}()));
    TreeListing listing;

    Tree() {
        fs::remove_all(root);
        fs::create_directories(root);
        for (const char* name : {"A.java", "B.java", "C.java", "D.java"}) {
            std::ofstream(root / name, std::ios::binary) << name;
        }
        listing = list_files({root.u8string()}, PLACE_IN_FOLDER_GIVEN);
    }
    ~Tree() { fs::remove_all(root); }

    // The record of file i as the rewrite hands it on: read, with "new " before its text
    // as its result where `changes`.
    FileRecord record(size_t i, bool changes, std::string& result) const {
        FileRecord record;
        record.index = i;
        record.file = read_whole(listing.files[i]);
        record.changed = changes;
        result = (changes ? "new " : "") + std::string(record.file.source->data());
        record.spans.push_back({result.data(), result.size()});
        return record;
    }
};

// Records come out in path order whatever their results wait for, each once: a result
// not written at once, a file that needs no placing, a file that failed before.
TEST(TreePlace, RecordsComeOutInPathOrderOncePlaced) {
    const struct {
        Destination destination;
        std::vector<bool> changes;
        std::vector<std::string> contents;  // of A.java to D.java afterwards
    } cases[] = {
        {RESULTS_NOWHERE, {true, false, true, true}, {"A.java", "B.java", "C.java", "D.java"}},
        {RESULTS_IN_PLACE,
         {true, false, true, false},
         {"new A.java", "B.java", "new C.java", "D.java"}},
    };
    for (const auto& c : cases) {
        const Tree tree;
        PlacePlan plan;
        plan.destination = c.destination;
        Placement place(plan, tree.listing.files);
        std::vector<std::string> results(4);
        std::vector<size_t> out;
        for (size_t i = 0; i < 4; ++i) {
            FileRecord record = tree.record(i, c.changes[i], results[i]);
            if (i == 3) record.fail(FAILED_READ, Failure::with_words("read", "Input/output error"));
            place.add(std::move(record));
            for (FileRecord next; place.next(next);) out.push_back(next.index);
        }
        place.drain();
        for (FileRecord next; place.next(next);) {
            EXPECT_EQ(next.failed(), next.index == 3) << next.index;
            out.push_back(next.index);
        }
        EXPECT_EQ(out, (std::vector<size_t>{0, 1, 2, 3}));
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(content_of(tree.root / tree.listing.files[i].name), c.contents[i]) << i;
        }
    }
}

// Results withheld are not put in place: their files keep their old content, and each
// fails naming the file that changed; what was placed before stays placed.
TEST(TreePlace, WithheldResultsLeaveTheirFilesAsTheyWere) {
    if (OutputBatch::places_when_added()) GTEST_SKIP() << "each result is placed when added";
    const Tree tree;
    PlacePlan plan;
    plan.destination = RESULTS_IN_PLACE;
    Placement place(plan, tree.listing.files);
    std::vector<std::string> results(4);
    place.add(tree.record(0, true, results[0]));
    place.seal();
    place.seal();  // A's syncs are done and it is in place
    for (size_t i = 1; i < 4; ++i) {
        FileRecord record = tree.record(i, true, results[i]);
        record.removes_shared = true;
        place.add(std::move(record));
    }
    EXPECT_TRUE(place.holds_shared_removals());
    place.withhold("p/Changed.java");
    EXPECT_FALSE(place.holds_shared_removals());
    std::vector<std::string> said;
    for (FileRecord next; place.next(next);) {
        said.push_back(next.failed() ? failure_words(next.failure) : "placed");
    }
    const std::string withheld =
        "not written: p/Changed.java changed during the run; left as it is";
    EXPECT_EQ(said, (std::vector<std::string>{"placed", withheld, withheld, withheld}));
    EXPECT_EQ(content_of(tree.root / "A.java"), "new A.java");
    for (const char* name : {"B.java", "C.java", "D.java"}) {
        EXPECT_EQ(content_of(tree.root / name), name);
    }
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(tree.root)) {
        left.push_back(entry.path().filename().u8string());
    }
    EXPECT_EQ(left.size(), 4u) << "a new file was left beside the outputs";
}

}  // namespace
}  // namespace tovrin
