#include "tree/tree_passes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "inliner/constant_inliner.h"

namespace tovrin {
namespace {

// The texts the passes read in these tests, by name, and the read of one name that
// fails or finds the file changed.
struct Script {
    std::filesystem::path folder;  // holds each text as a file of its name
    std::map<std::string, std::string> texts;
    std::mutex counting;
    std::map<std::string, int> reads;  // reads of each name so far
    std::string fault_name;
    int fault_read = 0;          // which read of it (from 1) goes wrong
    bool fault_changes = false;  // it comes back changed, else it fails with EIO
};
Script script;

ReadFile scripted_read(const TreeFile& file) {
    ReadFile read;
    int n = 0;
    {
        const std::lock_guard<std::mutex> held(script.counting);
        n = ++script.reads[file.name];
    }
    read.identity.regular = true;
    read.identity.index = std::hash<std::string>()(file.name);
    const bool fault = file.name == script.fault_name && n == script.fault_read;
    read.identity.size = script.texts.at(file.name).size();
    if (fault && !script.fault_changes) {
        read.failure = Failure::with_words("read", "Input/output error");
        return read;
    }
    if (fault) read.identity.modified = 1;
    // The text comes from a file, which the platform reads as it reads any.
    FileIdentity identity;
    const std::string path = (script.folder / file.name).u8string();
    EXPECT_EQ(read.source->read_file(path.c_str(), identity), SourceText::READ_OK);
    return read;
}

std::vector<TreeFile> tree_of(const std::vector<std::string>& names) {
    std::vector<TreeFile> files;
    for (const std::string& name : names) {
        files.emplace_back();
        files.back().path = "p/" + name;
        files.back().name = name;
    }
    return files;
}

// What the decision for A.java came to: the names it keeps, each with its reason.
std::vector<std::string> kept_in_first(const PassFindings& findings,
                                       const std::vector<TreeFile>& files) {
    ReadFile read = scripted_read(files[0]);
    ConstantInliner inliner(read.source->data(), read.source->size(), TraceSink::discard());
    inliner.collect_constants();
    const FileFacts facts = CrossFileAnalysis::examine(read.source->data(), inliner.defs, 0);
    std::vector<std::string> kept;
    for (const KeptConstant& k : findings.analysis.decide(facts, OPEN_WORLD).kept) {
        kept.push_back(k.name + (k.reason == NEED_UNREAD ? " unread" : " used"));
    }
    return kept;
}

// A file that one pass could not read, or found changed since the first, fails with
// that pass's reason, and then every constant it could name stays; a private one is
// still inlined. Without a fault, A keeps only what B uses.
TEST(TreePasses, AFileNotReadWholeFailsAndKeepsWhatItCouldName) {
    struct Case {
        const char* fault_name;
        int fault_read;
        bool changes;
        int failed;  // the index of the file that fails, or -1
        const char* reason;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {"", 0, false, -1, "", {"SIZE used"}},
        {"A.java", 1, false, 0, "Input/output error", {}},
        {"A.java", 2, false, 0, "Input/output error", {}},
        {"A.java", 2, true, 0, "changed during the run; left as it is", {}},
        {"B.java", 1, false, 1, "Input/output error", {"SIZE unread", "OTHER unread"}},
        {"B.java", 2, false, 1, "Input/output error", {"SIZE unread", "OTHER unread"}},
        {"C.java",
         2,
         true,
         2,
         "changed during the run; left as it is",
         {"SIZE used", "OTHER unread"}},
    };
    // A folder of the test's own, as builds may run their tests at once.
    script.folder = std::filesystem::temp_directory_path() /
                    ("tovrin-tree-passes-" + std::to_string(std::random_device{}()));
    std::filesystem::remove_all(script.folder);
    std::filesystem::create_directories(script.folder);
    for (const Case& c : cases) {
        script.texts = {
            {"A.java",
             "class A {\n    static final int SIZE = 16;\n    static final int OTHER = 1;\n"
             "    private static final int STEP = 2;\n    int a = SIZE * STEP * OTHER;\n}\n"},
            {"B.java", "class B { int b = A.SIZE; }\n"},
            {"C.java", "class C { }\n"},
        };
        for (const auto& text : script.texts) {
            std::ofstream(script.folder / text.first, std::ios::binary) << text.second;
        }
        script.fault_name = c.fault_name;
        script.fault_read = c.fault_read;
        script.fault_changes = c.changes;
        const std::vector<TreeFile> files = tree_of({"A.java", "B.java", "C.java"});
        for (const unsigned workers : {1u, 3u}) {
            script.reads.clear();
            PassFindings findings;
            Console console(false);
            run_passes(files, workers, size_t{256} << 20, console, findings, scripted_read);
            const std::string row = std::string(c.fault_name) + " read " +
                                    std::to_string(c.fault_read) + ", " + std::to_string(workers) +
                                    " workers";
            for (size_t i = 0; i < files.size(); ++i) {
                EXPECT_EQ(findings.failed(i), static_cast<int>(i) == c.failed) << row << " " << i;
            }
            if (c.failed >= 0) {
                EXPECT_EQ(findings.state(static_cast<size_t>(c.failed)).failure.reason(), c.reason)
                    << row;
            }
            if (c.failed != 0) {
                EXPECT_EQ(kept_in_first(findings, files), c.kept) << row;
            }
        }
    }
    std::filesystem::remove_all(script.folder);
}

// What the analysis found of each file with constants is held while it fits in the
// budget, in path order, and the decisions are the same whether or not it is.
TEST(TreePasses, HoldsWhatTheFirstPassFoundWithinTheBudget) {
    script.folder = std::filesystem::temp_directory_path() /
                    ("tovrin-tree-passes-held-" + std::to_string(std::random_device{}()));
    std::filesystem::remove_all(script.folder);
    std::filesystem::create_directories(script.folder);
    script.texts = {
        {"A.java",
         "class A {\n    static final int SIZE = 16;\n    static final int OTHER = 1;\n}\n"},
        {"B.java", "class B { int b = A.SIZE; }\n"},
        {"C.java", "class C {\n    static final int LIMIT_OF_THE_RUN_LONG_NAME = 3;\n}\n"},
    };
    for (const auto& text : script.texts) {
        std::ofstream(script.folder / text.first, std::ios::binary) << text.second;
    }
    script.fault_name.clear();
    const std::vector<TreeFile> files = tree_of({"A.java", "B.java", "C.java"});
    // The bytes A's and C's facts take, from a run that holds both; then A's alone, from
    // a run with a byte less, which holds A, the first in path order, and not C.
    size_t both = 0;
    size_t a_bytes = 0;
    {
        Console console(false);
        PassFindings all;
        run_passes(files, 1, size_t{1} << 30, console, all, scripted_read);
        ASSERT_NE(all.held_facts(2), nullptr);
        both = all.held_bytes;
        PassFindings first;
        run_passes(files, 1, both - 1, console, first, scripted_read);
        ASSERT_NE(first.held_facts(0), nullptr);
        ASSERT_EQ(first.held_facts(2), nullptr);
        a_bytes = first.held_bytes;
        ASSERT_GT(a_bytes, 0u);
    }
    const struct {
        size_t memory;
        bool a_held;
        bool c_held;
    } cases[] = {
        {0, false, false},       {a_bytes - 1, false, false}, {a_bytes, true, false},
        {both - 1, true, false}, {both, true, true},          {size_t{256} << 20, true, true},
    };
    for (const auto& c : cases) {
        for (const unsigned workers : {1u, 3u}) {
            script.reads.clear();
            PassFindings findings;
            Console console(false);
            run_passes(files, workers, c.memory, console, findings, scripted_read);
            const std::string row =
                std::to_string(c.memory) + " bytes, " + std::to_string(workers) + " workers";
            EXPECT_EQ(findings.held_facts(0) != nullptr, c.a_held) << row;
            EXPECT_EQ(findings.held_facts(1), nullptr) << row;
            EXPECT_EQ(findings.held_facts(2) != nullptr, c.c_held) << row;
            EXPECT_LE(findings.held_bytes, c.memory) << row;
            if (c.a_held) {
                ASSERT_EQ(findings.held_facts(0)->constants.size(), 2u) << row;
                EXPECT_EQ(findings.held_facts(0)->constants[0].name, "SIZE") << row;
            }
            EXPECT_EQ(kept_in_first(findings, files), std::vector<std::string>{"SIZE used"}) << row;
        }
    }
    std::filesystem::remove_all(script.folder);
}

}  // namespace
}  // namespace tovrin
