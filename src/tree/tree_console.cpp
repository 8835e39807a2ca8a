#include "tree/tree_console.h"

#include "driver/run_process.h"

namespace tovrin {

namespace {

// What every line the program writes to standard error begins with.
const char PREFIX[] = "tovrin-tree: ";

}  // namespace

void Console::out(const std::string& text) {
    if (output_given_up_ || text.empty()) return;
    erase_progress();
    if (!write_to_standard_output(nullptr, text.data(), text.size())) output_given_up_ = true;
}

void Console::err(const std::string& text) {
    erase_progress();
    write_err(text);
}

void Console::say(const std::string& message) {
    err(PREFIX + message + "\n");
}

void Console::write_err(const std::string& text) {
    if (error_failed_ || text.empty()) return;
    if (!write_to_standard_error(text.data(), text.size())) error_failed_ = true;
}

void Console::progress(const char* stage, size_t done, size_t total) {
    if (!progress_shown_) return;
    const auto now = std::chrono::steady_clock::now();
    // Also after an erase: lines printed between two draws do not make them closer.
    if (done != total && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    const std::string text = PREFIX + std::string(stage) + " " + std::to_string(done) + "/" +
                             std::to_string(total) + " files";
    write_err("\r" + text + std::string(text.size() < width_ ? width_ - text.size() : 0, ' '));
    width_ = text.size();
    drawn_ = true;
    set_interrupt_erase(width_);
}

void Console::erase_progress() {
    if (!drawn_) return;
    drawn_ = false;
    set_interrupt_erase(0);
    write_err("\r" + std::string(width_, ' ') + "\r");
}

std::string Console::output_failure() const {
    const Failure failed = standard_output_failure();
    return failed.failed() ? failed.reason() : std::string();
}

}  // namespace tovrin
