// The one writer of tovrin-tree's standard output and standard error: every write is
// checked, a stream that failed is written no more, and the progress line is erased
// before any other text, so that each line stands on a line of its own.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace tovrin {

class Console {
public:
    // `progress_shown`: whether a progress line may be drawn on standard error (a
    // terminal, and not -q).
    explicit Console(bool progress_shown) : progress_shown_(progress_shown) {}
    ~Console() { erase_progress(); }
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Writes `text` to standard output as it stands.
    void out(const std::string& text);
    // Writes `text` to standard error as it stands (a report line with its line end).
    void err(const std::string& text);
    // Writes "tovrin-tree: MESSAGE" and a line end to standard error.
    void say(const std::string& message);

    // Redraws the progress line at most ten times a second, and for the last file.
    void progress(const char* stage, size_t done, size_t total);
    // Clears the progress line, if one is drawn.
    void erase_progress();

    // Why standard output failed, or empty. A reader that quit early (a closed pipe) is
    // no failure: it only loses what it did not want.
    std::string output_failure() const;
    // Whether a write to standard error failed.
    bool error_failed() const { return error_failed_; }

private:
    void write_err(const std::string& text);

    bool progress_shown_;
    bool drawn_ = false;
    size_t width_ = 0;
    std::chrono::steady_clock::time_point last_;
    bool output_given_up_ = false;
    bool error_failed_ = false;
};

}  // namespace tovrin
