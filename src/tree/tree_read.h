// How tovrin-tree reads a file.
#pragma once

#include <memory>
#include <string>

#include "driver/file_identity.h"
#include "driver/source_text.h"

namespace tovrin {

// A file read whole, or why not.
struct ReadFile {
    std::unique_ptr<SourceText> source = std::make_unique<SourceText>();
    FileIdentity identity;
    std::string error;
};

// Reads the file at `path` whole, with its identity; when it cannot, or the file holds
// a zero byte, `error` says why.
ReadFile read_whole(const std::string& path);

}  // namespace tovrin
