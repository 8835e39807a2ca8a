// The progress line of a tovrin-tree run.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace tovrin {

// One line on a terminal's standard error telling how far the run is, redrawn at most
// ten times a second and erased at the end; nothing elsewhere.
class Progress {
public:
    explicit Progress(bool shown) : shown_(shown) {}
    ~Progress() { erase(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void show(const char* stage, size_t done, size_t total);
    // Clears the line, so that what is printed next stands on a line of its own.
    void erase();

private:
    bool shown_;
    bool drawn_ = false;
    size_t width_ = 0;
    std::chrono::steady_clock::time_point last_;
};

}  // namespace tovrin
