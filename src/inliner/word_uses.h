// The first places where the files of a run use each of their words, gathered on the
// one read of each file before the run's constants are all known, so that the uses of
// those constants are found without reading the texts again. Held within a budget of
// bytes: a file whose words would take it past the budget is not held, and must be
// searched again once the constants are known.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "inliner/cross_file_types.h"

namespace tovrin {

// The first place of one word of a text for one kind of use, as UseIndex::find_uses()
// would note it were the word a declared name: a view into the text.
struct FirstWord {
    std::string_view token;
    size_t name_at = 0;  // where the name begins in the token, after its last "."
    int64_t line = 0;
    UseKind kind = USE_CODE;
    uint64_t hash = 0;  // fnv1a() of the name

    std::string_view name() const { return token.substr(name_at); }
};

// For each word, its first uses in code in the two first files in path order that use
// it, and its first use as "#NAME" and inside a literal in any file: what the keep
// rules read of the uses of a name. Files are added from any threads, in any order.
class WordUses {
public:
    explicit WordUses(size_t budget);

    // Adds the first words of file `file`, each (name, kind) once; false, adding
    // nothing, when they would take the table past its budget, and then for every
    // file after.
    bool add(size_t file, const std::vector<FirstWord>& words);
    // Whether a file was turned away: the next files need not gather their words.
    bool full() const { return full_.load(std::memory_order_relaxed); }
    // Whether no file after `file` in path order can change the places held of the
    // word for that kind of use, as this thread has seen the table: such a word need not
    // be gathered. Never true of a word that add() would note.
    bool settled_for(size_t file, std::string_view name, UseKind kind) const;
    // The bytes the table holds.
    size_t bytes() const { return used_.load(); }

    // The uses held of `name`: its first two in code (in files in path order), its
    // first "#NAME" and its first use inside a literal, as FoundUse values. Call once
    // every file is added.
    void uses_of(std::string_view name, std::vector<FoundUse>& out) const;

private:
    static constexpr uint32_t NO_PLACE = ~uint32_t{0};
    static constexpr size_t SHARDS = 64;
    static constexpr size_t CHUNK = size_t{1} << 16;  // bytes of one chunk of text

    struct Place {
        int64_t line = 0;
        uint32_t file = 0;
        uint32_t token = 0;  // where the token is in the shard's text
        uint32_t token_size = 0;
        uint32_t name_at = 0;
    };
    // One word: its places, in code the first file first, then "#NAME" and literal.
    struct Slot {
        uint64_t hash = 0;
        uint32_t name = NO_PLACE;  // where the name is in the shard's text; NO_PLACE: empty
        uint32_t name_size = 0;
        uint32_t places[4] = {NO_PLACE, NO_PLACE, NO_PLACE, NO_PLACE};
    };
    struct Shard {
        std::mutex lock;
        std::vector<Slot> slots;
        size_t used = 0;  // slots taken
        std::vector<std::unique_ptr<char[]>> chunks;
        size_t text_end = 0;  // bytes taken of the last chunk
        std::vector<Place> places;

        size_t bytes() const;
        std::string_view text(uint32_t at, size_t size) const;
        uint32_t store(std::string_view text);
        Slot& slot_of(const FirstWord& word);
        const Slot* find(uint64_t hash, std::string_view name) const;
        void grow();
        uint32_t note(Slot& slot, size_t file, const FirstWord& word);
        uint32_t place_of(size_t file, const FirstWord& word, uint32_t name);
    };

    size_t budget_;
    uint64_t id_;  // told apart from every other table of the process
    std::atomic<size_t> used_{0};
    std::atomic<bool> full_{false};
    std::array<Shard, SHARDS> shards_;
};

}  // namespace tovrin
