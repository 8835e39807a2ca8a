#include "driver/interrupt_line.h"

#include <atomic>
#include <cstring>
#include <string>

#include "driver/run_process.h"

namespace tovrin {

namespace {

constexpr size_t WORDS_SIZE = 512;
constexpr size_t ERASE_MOST = 256;

char words_before[WORDS_SIZE];
char words_after[WORDS_SIZE];
std::atomic<bool> words_set{false};
std::atomic<bool> counted{false};
std::atomic<size_t> count{0};
std::atomic<size_t> erase_width{0};

void copy_words(char* to, const std::string& words) {
    const size_t size = words.size() < WORDS_SIZE ? words.size() : WORDS_SIZE - 1;
    std::memcpy(to, words.data(), size);
    to[size] = '\0';
}

// Appends `text` to the buffer as far as it has room.
void append(char* buffer, size_t size, size_t& at, const char* text, size_t length) {
    for (size_t k = 0; k < length && at < size; ++k) buffer[at++] = text[k];
}

}  // namespace

void set_interrupt_words(const std::string& before, bool with_count, const std::string& after) {
    words_set = false;
    copy_words(words_before, before);
    copy_words(words_after, after);
    counted = with_count;
    words_set = true;
}

void count_output_placed() {
    ++count;
}

void set_interrupt_erase(size_t width) {
    erase_width = width;
}

size_t interrupt_line(char* buffer, size_t size) {
    if (!words_set) return 0;
    size_t at = 0;
    size_t width = erase_width;
    if (width > ERASE_MOST) width = ERASE_MOST;
    if (width != 0) {
        append(buffer, size, at, "\r", 1);
        for (size_t k = 0; k < width; ++k) append(buffer, size, at, " ", 1);
        append(buffer, size, at, "\r", 1);
    }
    append(buffer, size, at, words_before, std::strlen(words_before));
    if (counted) {
        char digits[24];
        size_t n = 0;
        size_t value = count;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (n != 0) append(buffer, size, at, &digits[--n], 1);
    }
    append(buffer, size, at, words_after, std::strlen(words_after));
    append(buffer, size, at, "\n", 1);
    return at;
}

}  // namespace tovrin
