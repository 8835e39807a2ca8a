/*
 * Draws a status line over itself with carriage returns and blanks it on request; the width and
 * time of the last draw, kept between calls, decide the padding and whether a call draws at all.
 */
#include "tree/tree_progress.h"

#include <cstdio>

#include "tree/tree_report.h"

namespace tovrin {

void Progress::show(const char* stage, size_t done, size_t total) {
    if (!shown_) return;
    const auto now = std::chrono::steady_clock::now();
    // Also after an erase: lines printed between two draws do not make them closer.
    if (done != total && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    const std::string text = std::string("tovrin-tree: ") + stage + " " + std::to_string(done) +
                             "/" + std::to_string(total) + " files";
    // Spaces cover the tail of a longer earlier text: 40 characters after 43 get 3 spaces.
    print(stderr, "\r" + text + std::string(text.size() < width_ ? width_ - text.size() : 0, ' '));
    (void)std::fflush(stderr);
    width_ = text.size();
    drawn_ = true;
}

void Progress::erase() {
    if (!drawn_) return;
    print(stderr, "\r" + std::string(width_, ' ') + "\r");
    (void)std::fflush(stderr);
    drawn_ = false;
}

}  // namespace tovrin
