#include "inliner/word_uses.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "inliner/name_hash.h"

namespace tovrin {

namespace {

constexpr size_t FIRST_SLOTS = 1024;  // a power of two

// The slot a hash starts its search at, in a table of `mask + 1` slots: the bits
// fnv1a() mixes least are mixed again.
size_t start_of(uint64_t hash, size_t mask) {
    return static_cast<size_t>((hash * 0x9E3779B97F4A7C15ULL) >> 32) & mask;
}

// Each worker's memory of words whose places no later file can change: a word met
// again in a file after that bound is passed before it is hashed or its file's other
// words are looked through. Direct-mapped on the name's length and end bytes; a name
// longer than an entry holds is not remembered.
struct Settled {
    uint64_t table = 0;  // the table it belongs to; 0: none
    uint32_t bound = 0;  // the file after which the word's places stay as they are
    uint8_t size = 0;
    uint8_t kind = USE_CODE;
    char name[18] = {};
};
constexpr size_t SETTLED = 8192;  // a power of two
thread_local std::unique_ptr<Settled[]> settled;
thread_local std::vector<uint32_t> sorted_words;

size_t settled_index(std::string_view name, UseKind kind) {
    const uint64_t key = static_cast<unsigned char>(name[0]) |
                         static_cast<uint64_t>(static_cast<unsigned char>(name.back())) << 8 |
                         static_cast<uint64_t>(name.size()) << 16 |
                         static_cast<uint64_t>(static_cast<unsigned char>(name[name.size() / 2]))
                             << 24 |
                         static_cast<uint64_t>(kind) << 32;
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ULL) >> 51) & (SETTLED - 1);
}

std::atomic<uint64_t> tables{0};

}  // namespace

WordUses::WordUses(size_t budget) : budget_(budget), id_(++tables) {}

size_t WordUses::Shard::bytes() const {
    return slots.capacity() * sizeof(Slot) + chunks.size() * CHUNK +
           places.capacity() * sizeof(Place);
}

std::string_view WordUses::Shard::text(uint32_t at, size_t size) const {
    return std::string_view(chunks[at / CHUNK].get() + at % CHUNK, size);
}

// Copies `text` into the shard's chunks; a text longer than a chunk has one of its own.
uint32_t WordUses::Shard::store(std::string_view stored) {
    if (chunks.size() >= (size_t{1} << 32) / CHUNK - 1) throw std::bad_alloc();
    if (stored.size() > CHUNK) {
        chunks.push_back(std::make_unique<char[]>(stored.size()));
        std::memcpy(chunks.back().get(), stored.data(), stored.size());
        // The chunk after it starts afresh.
        chunks.push_back(std::make_unique<char[]>(CHUNK));
        text_end = 0;
        return static_cast<uint32_t>((chunks.size() - 2) * CHUNK);
    }
    if (chunks.empty() || text_end + stored.size() > CHUNK) {
        chunks.push_back(std::make_unique<char[]>(CHUNK));
        text_end = 0;
    }
    const uint32_t at = static_cast<uint32_t>((chunks.size() - 1) * CHUNK + text_end);
    std::memcpy(chunks.back().get() + text_end, stored.data(), stored.size());
    text_end += stored.size();
    return at;
}

const WordUses::Slot* WordUses::Shard::find(uint64_t hash, std::string_view name) const {
    if (slots.empty()) return nullptr;
    const size_t mask = slots.size() - 1;
    for (size_t s = start_of(hash, mask);; s = (s + 1) & mask) {
        const Slot& slot = slots[s];
        if (slot.name == NO_PLACE) return nullptr;
        if (slot.hash == hash && text(slot.name, slot.name_size) == name) return &slot;
    }
}

void WordUses::Shard::grow() {
    std::vector<Slot> old(slots.empty() ? FIRST_SLOTS : slots.size() * 2);
    old.swap(slots);
    const size_t mask = slots.size() - 1;
    for (const Slot& slot : old) {
        if (slot.name == NO_PLACE) continue;
        size_t s = start_of(slot.hash, mask);
        while (slots[s].name != NO_PLACE) s = (s + 1) & mask;
        slots[s] = slot;
    }
}

WordUses::Slot& WordUses::Shard::slot_of(const FirstWord& word) {
    if ((used + 1) * 4 > slots.size() * 3) grow();
    const std::string_view name = word.name();
    const size_t mask = slots.size() - 1;
    size_t s = start_of(word.hash, mask);
    for (;; s = (s + 1) & mask) {
        Slot& slot = slots[s];
        if (slot.name == NO_PLACE) break;
        if (slot.hash == word.hash && text(slot.name, slot.name_size) == name) return slot;
    }
    Slot& slot = slots[s];
    slot.hash = word.hash;
    slot.name = store(name);
    slot.name_size = static_cast<uint32_t>(name.size());
    ++used;
    return slot;
}

uint32_t WordUses::Shard::place_of(size_t file, const FirstWord& word, uint32_t name) {
    Place place;
    place.line = word.line;
    place.file = static_cast<uint32_t>(file);
    place.token = word.name_at == 0 ? name : store(word.token);
    place.token_size = static_cast<uint32_t>(word.token.size());
    place.name_at = static_cast<uint32_t>(word.name_at);
    places.push_back(place);
    return static_cast<uint32_t>(places.size() - 1);
}

// Keeps the place if it comes before those held, as UseIndex::add_uses() does: in
// code one for each file, the two first files; otherwise the first file.
// Returns the file after which no file changes the places of the word's kind, or
// NO_PLACE while one still may.
uint32_t WordUses::Shard::note(Slot& slot, size_t file, const FirstWord& word) {
    if (word.kind == USE_CODE) {
        uint32_t* code = slot.places;
        if (code[1] != NO_PLACE && places[code[1]].file < file) return places[code[1]].file;
        const uint32_t place = place_of(file, word, slot.name);
        if (code[0] == NO_PLACE || file < places[code[0]].file) {
            code[1] = code[0];
            code[0] = place;
        } else {
            code[1] = place;
        }
        return code[1] == NO_PLACE ? NO_PLACE : places[code[1]].file;
    }
    uint32_t& first = slot.places[word.kind == USE_HASH ? 2 : 3];
    if (first == NO_PLACE || file < places[first].file) first = place_of(file, word, slot.name);
    return places[first].file;
}

bool WordUses::add(size_t file, const std::vector<FirstWord>& words) {
    if (full() || file >= NO_PLACE) {
        full_ = true;
        return false;
    }
    // At most what the words take if each is new, and a shard's table grown.
    size_t most = 0;
    for (const FirstWord& word : words) {
        most += sizeof(Place) + 2 * sizeof(Slot) + word.token.size() + word.name().size();
    }
    if (used_.load() + most > budget_) {
        full_ = true;
        return false;
    }
    // The words of each shard, each shard locked once.
    std::vector<uint32_t>& order = sorted_words;
    order.resize(words.size());
    size_t starts[SHARDS + 1] = {};
    for (const FirstWord& word : words) ++starts[(word.hash >> 58) + 1];
    for (size_t k = 0; k < SHARDS; ++k) starts[k + 1] += starts[k];
    size_t ends[SHARDS];
    std::copy(starts, starts + SHARDS, ends);
    for (size_t w = 0; w < words.size(); ++w) {
        order[ends[words[w].hash >> 58]++] = static_cast<uint32_t>(w);
    }
    for (size_t k = 0; k < SHARDS; ++k) {
        if (starts[k] == ends[k]) continue;
        Shard& held = shards_[k];
        const std::lock_guard<std::mutex> locked(held.lock);
        const size_t before = held.bytes();
        for (size_t at = starts[k]; at < ends[k]; ++at) {
            const FirstWord& word = words[order[at]];
            Slot& slot = held.slot_of(word);
            const uint32_t bound = held.note(slot, file, word);
            const std::string_view name = word.name();
            if (bound == NO_PLACE || name.size() > sizeof(Settled::name)) continue;
            if (!settled) settled = std::make_unique<Settled[]>(SETTLED);
            Settled& known = settled[settled_index(name, word.kind)];
            known.table = id_;
            known.bound = bound;
            known.size = static_cast<uint8_t>(name.size());
            known.kind = static_cast<uint8_t>(word.kind);
            std::memcpy(known.name, name.data(), name.size());
        }
        used_ += held.bytes() - before;
    }
    if (used_.load() > budget_) full_ = true;
    return true;
}

bool WordUses::settled_for(size_t file, std::string_view name, UseKind kind) const {
    Settled* const remembered = settled.get();
    if (remembered == nullptr || name.empty() || name.size() > sizeof(Settled::name)) return false;
    const Settled& known = remembered[settled_index(name, kind)];
    if (known.table != id_ || known.size != name.size() || known.kind != kind ||
        file <= known.bound) {
        return false;
    }
    for (size_t k = 0; k < name.size(); ++k) {
        if (known.name[k] != name[k]) return false;
    }
    return true;
}

void WordUses::uses_of(std::string_view name, std::vector<FoundUse>& out) const {
    const uint64_t hash = fnv1a(name);
    const Shard& held = shards_[hash >> 58];
    const Slot* slot = held.find(hash, name);
    if (slot == nullptr) return;
    static constexpr UseKind KINDS[4] = {USE_CODE, USE_CODE, USE_HASH, USE_LITERAL};
    for (size_t k = 0; k < 4; ++k) {
        if (slot->places[k] == NO_PLACE) continue;
        const Place& place = held.places[slot->places[k]];
        out.push_back(FoundUse{NamePlace{std::string(held.text(place.token, place.token_size)),
                                         place.file, place.line, KINDS[k]},
                               place.name_at});
    }
}

}  // namespace tovrin
