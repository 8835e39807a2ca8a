#include "inliner/trace_sink.h"

#include <cstring>

namespace tovrin {

void TraceSink::append(int64_t lineno) {
    format(lineno);
    lines_->append(line_, length_);
}

void TraceSink::send(int64_t lineno) {
    format(lineno);
    if (!writer_(destination_, line_, length_)) writer_ = nullptr;
}

// A line holds several tokens, so the text of the last line number is kept and
// made anew only when the number changes.
void TraceSink::format(int64_t lineno) {
    if (length_ != 0 && lineno == formatted_) return;
    char digits[24];
    char* d = digits + sizeof digits;
    uint64_t magnitude =
        lineno < 0 ? 0 - static_cast<uint64_t>(lineno) : static_cast<uint64_t>(lineno);
    do {
        *--d = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (lineno < 0) *--d = '-';
    std::memcpy(line_, "lineno =", 8);
    length_ = 8;
    while (d != digits + sizeof digits) line_[length_++] = *d++;
    line_[length_++] = '\n';
    formatted_ = lineno;
}

}  // namespace tovrin
