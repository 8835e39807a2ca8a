/*
 * The first failed write sets given_up for good; `failure` gets a reason only if
 * standard_output_failure reports one, so it can stay empty after a stop.
 */
#include "tree/tree_output.h"

#include "driver/run_process.h"

namespace tovrin {

namespace {

bool given_up = false;
std::string failure;

}  // namespace

void print_out(const std::string& text) {
    if (given_up || text.empty()) return;
    if (write_to_standard_output(nullptr, text.data(), text.size())) return;
    given_up = true;
    const Failure failed = standard_output_failure();
    if (failed.failed()) failure = failed.reason();
}

const std::string& standard_output_error() {
    return failure;
}

}  // namespace tovrin
