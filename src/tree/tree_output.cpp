#include "tree/tree_output.h"

#include "driver/platform.h"

namespace tovrin {

namespace {

bool given_up = false;
std::string failure;

}  // namespace

void print_out(const std::string& text) {
    if (given_up || text.empty()) return;
    clear_failure_reason();
    if (write_to_standard_output(nullptr, text.data(), text.size())) return;
    given_up = true;
    if (standard_output_failed()) failure = failure_reason();
}

const std::string& standard_output_error() {
    return failure;
}

}  // namespace tovrin
