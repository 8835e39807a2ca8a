#include "tree/tree_passes.h"

#include <memory>
#include <new>
#include <string>
#include <utility>

#include "inliner/constant_inliner.h"

namespace tovrin {

void PassFindings::fail(size_t i, const Failure& why) {
    FileState& file = files[i];
    if (file.found == FOUND_FAILED) return;
    file.found = FOUND_FAILED;
    file.failure = why;
    analysis.fail_file(i);
}

namespace {

size_t bytes_of(const FileFacts& facts);

}  // namespace

// Held in path order up to the first file that does not fit, so that the same files are
// held at any -j.
void PassFindings::hold(size_t i, FileFacts&& found, size_t memory) {
    if (!holding) return;
    const size_t bytes = bytes_of(found);
    if (bytes > memory - held_bytes) {
        holding = false;
        return;
    }
    held_bytes += bytes;
    files[i].facts = std::make_unique<const FileFacts>(std::move(found));
}

namespace {

// What one pass learnt of one file: its findings, or why it failed.
template <class Found>
struct Examined {
    Found found{};
    FileIdentity identity;
    Failure failure;
};

// Reads file i whole and hands its text and collected constants to `examine`. Without
// `collect` the table is left empty: the first pass found none there. A file that is
// not as `before` (where given) was fails as changed during the run.
template <class Found, class Examine>
Examined<Found> examined(const TreeFile& file, size_t i, FileReader read, const Examine& examine,
                         bool collect, const FileIdentity* before) {
    Examined<Found> out;
    try {
        const ReadFile text = read(file);
        out.identity = text.identity;
        if (text.failed()) {
            out.failure = text.failure;
            return out;
        }
        if (before != nullptr && !same_unchanged(*before, text.identity)) {
            out.failure = changed_during_run("read");
            return out;
        }
        ConstantInliner inliner(text.source->data(), text.source->size(), TraceSink::discard());
        if (collect) inliner.collect_constants();
        out.found = examine(i, text.source->data(), inliner.defs);
    } catch (const std::bad_alloc&) {
        out.failure = out_of_memory();
    }
    return out;
}

// What the allocator adds to each block it hands out.
constexpr size_t BLOCK = 2 * sizeof(void*);

// The bytes a string holds beyond itself: none while it stands in itself.
size_t text_bytes(const std::string& s) {
    return s.capacity() > 15 ? s.capacity() + 1 + BLOCK : size_t{0};
}

// About the bytes a file's types take beyond themselves.
size_t type_bytes(const FileTypes& types) {
    size_t bytes = text_bytes(types.package) + types.types.capacity() * sizeof(DeclaredType);
    for (const auto* names : {&types.single_imports, &types.on_demand, &types.static_single,
                              &types.static_on_demand, &types.enum_constants, &types.variables}) {
        bytes += names->capacity() * sizeof(std::string) + BLOCK;
        for (const std::string& name : *names) bytes += text_bytes(name);
    }
    for (const DeclaredType& type : types.types) {
        bytes += text_bytes(type.name) + type.supertypes.capacity() * sizeof(std::string) + BLOCK;
        for (const std::string& name : type.supertypes) bytes += text_bytes(name);
    }
    return bytes;
}

// About the bytes the tables of a file's facts take: each entry of each.
size_t table_bytes(const FileFacts& facts) {
    // A node holds its key and place and the next node; the buckets one pointer each.
    constexpr size_t NODE =
        sizeof(std::pair<const std::string, NamePlace>) + 2 * sizeof(void*) + BLOCK;
    size_t bytes = 0;
    for (const auto* table : {&facts.qualified, &facts.used, &facts.declared, &facts.spaced,
                              &facts.other_meaning, &facts.may_be_hidden, &facts.escaped,
                              &facts.case_labels, &facts.whole_value, &facts.in_literal}) {
        bytes += table->bucket_count() * sizeof(void*) + BLOCK + table->size() * NODE;
        for (const auto& entry : *table)
            bytes += text_bytes(entry.first) + text_bytes(entry.second.token);
    }
    const auto& checks = facts.inherited_checks;
    bytes += checks.bucket_count() * sizeof(void*) + checks.size() * (NODE + BLOCK);
    for (const auto& entry : checks) {
        bytes += text_bytes(entry.first) + entry.second.capacity() * sizeof(InheritedCheck);
    }
    return bytes;
}

// About the bytes a file's facts take: each string, each entry of each table.
size_t bytes_of(const FileFacts& facts) {
    const auto place = [](const NamePlace& p) { return text_bytes(p.token); };
    size_t bytes =
        sizeof(FileFacts) + 2 * BLOCK + facts.constants.capacity() * sizeof(FileConstant);
    bytes += place(facts.changed_tokens) + place(facts.unbalanced);
    for (const FileConstant& c : facts.constants) {
        bytes += text_bytes(c.name) + text_bytes(c.value) + text_bytes(c.modifiers) +
                 place(c.visibility) + place(c.annotation) + place(c.first_word) +
                 place(c.doc_reference) + place(c.dangling_doc) + place(c.instance_field);
    }
    return bytes + table_bytes(facts) + type_bytes(facts.types);
}

// The second pass: every Java file read whole in the first pass read again, its facts
// examined and its uses of the noted names found in one walk, and handed on in path
// order, which the reasons given follow.
void examine_all(const std::vector<TreeFile>& files, unsigned workers, size_t memory,
                 Console& console, PassFindings& findings, FileReader read) {
    run_in_order<Examined<SearchedFile>>(
        files.size(), workers, handover_window(workers),
        [&](size_t i) {
            const FileState& state = findings.state(i);
            if (!files[i].is_java() || state.found == FOUND_FAILED) return Examined<SearchedFile>{};
            return examined<SearchedFile>(
                files[i], i, read,
                [&findings](size_t n, const char* text, const RecordTable<ConstantDef>& defs) {
                    return findings.analysis.examine_and_search(text, defs, n);
                },
                state.found != FOUND_NOTHING, &state.identity);
        },
        [&](size_t i, Examined<SearchedFile>& file) {
            console.progress("looking for uses", i + 1, files.size());
            if (!files[i].is_java() || findings.failed(i)) return;
            if (file.failure.failed()) return findings.fail(i, file.failure);
            FileFacts& facts = file.found.facts;
            findings.analysis.declare_types(facts);
            findings.analysis.add_uses(std::move(file.found.uses));
            if (facts.constants.empty()) return;
            findings.analysis.declare(facts);
            findings.hold(i, std::move(facts), memory);
        });
}

}  // namespace

void run_passes(const std::vector<TreeFile>& files, unsigned workers, size_t memory,
                Console& console, PassFindings& findings, FileReader read) {
    findings.files.clear();
    findings.files.resize(files.size());
    findings.held_bytes = 0;
    findings.holding = true;
    // The first pass collects each file's table alone, for the names the second looks for.
    run_in_order<Examined<std::vector<std::string>>>(
        files.size(), workers, handover_window(workers),
        [&](size_t i) {
            if (!files[i].is_java()) return Examined<std::vector<std::string>>{};
            return examined<std::vector<std::string>>(
                files[i], i, read,
                [](size_t, const char*, const RecordTable<ConstantDef>& defs) {
                    return CrossFileAnalysis::names_of(defs);
                },
                true, nullptr);
        },
        [&](size_t i, Examined<std::vector<std::string>>& file) {
            console.progress("looking for constants", i + 1, files.size());
            if (!files[i].is_java()) return;
            findings.files[i].identity = file.identity;
            if (file.failure.failed()) return findings.fail(i, file.failure);
            if (file.found.empty()) return;
            findings.files[i].found = FOUND_CONSTANTS;
            findings.analysis.note_names(file.found);
        });
    if (!findings.analysis.needs_uses()) return;
    examine_all(files, workers, memory, console, findings, read);
    findings.analysis.seal();
}

}  // namespace tovrin
