// A POSIX folder held open by its descriptor.
#pragma once

#include "driver/folder.h"

namespace tovrin {

struct OpenFolder {
    explicit OpenFolder(int opened) : fd(opened) {}
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    ~OpenFolder();
    const int fd;
};

}  // namespace tovrin
