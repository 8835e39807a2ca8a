// A Windows folder, held by its full path: the system offers no call that opens a name
// relative to a folder handle without the native API, so each step checks what it finds
// at the path instead, and never goes through a reparse point.
#pragma once

#include <string>

#include "driver/folder.h"

namespace tovrin {

struct OpenFolder {
    std::string path;  // UTF-8

    // The path of `name` in the folder.
    std::string inside(const std::string& name) const;
};

}  // namespace tovrin
