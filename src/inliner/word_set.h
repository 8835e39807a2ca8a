// A set of words that most words of code are not in, and tells so cheaply.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <unordered_set>

namespace tovrin {

// A set of words, looked up by their hash only when a word's length and first byte
// are those of a member: most words of code are none of them. It holds views: the
// words must outlive it.
class WordSet {
public:
    WordSet() = default;
    WordSet(std::initializer_list<std::string_view> words) {
        for (const std::string_view word : words) insert(word);
    }

    void insert(std::string_view word) {
        words_.insert(word);
        lengths_ |= length_bit(word);
        if (!word.empty()) firsts_[first_of(word) / 64] |= first_bit(word);
    }
    bool empty() const { return words_.empty(); }
    bool has(std::string_view word) const {
        if ((lengths_ & length_bit(word)) == 0) return false;
        if (!word.empty() && (firsts_[first_of(word) / 64] & first_bit(word)) == 0) return false;
        return words_.count(word) != 0;
    }

private:
    // Bit n for a length n below 63, bit 63 for any longer.
    static uint64_t length_bit(std::string_view word) {
        return uint64_t{1} << std::min<size_t>(word.size(), 63);
    }
    static unsigned first_of(std::string_view word) { return static_cast<unsigned char>(word[0]); }
    static uint64_t first_bit(std::string_view word) { return uint64_t{1} << first_of(word) % 64; }

    std::unordered_set<std::string_view> words_;
    uint64_t lengths_ = 0;
    uint64_t firsts_[4] = {};
};

}  // namespace tovrin
