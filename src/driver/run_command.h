// Another program run to its end: started with its arguments as they are, no shell
// between, its standard output taken whole.
#pragma once

#include <string>
#include <vector>

#include "driver/failure.h"

namespace tovrin {

struct CommandResult {
    Failure failure;     // it could not be started, or its output not read whole
    int status = -1;     // its exit status; -1 where it did not exit of itself
    std::string output;  // every byte it wrote to its standard output

    // Whether it ran and exited with status 0.
    bool succeeded() const { return !failure.failed() && status == 0; }
};

// Runs `command` (the program, found as the system finds programs, then its
// arguments) with standard input and standard error on the null device, and waits
// for it to end.
CommandResult run_command(const std::vector<std::string>& command);

}  // namespace tovrin
