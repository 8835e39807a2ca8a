#include "tree/tree_read.h"

namespace tovrin {

ReadFile read_whole(const TreeFile& listed) {
    ReadFile file;
    const Failure opened = listed.folders->open(listed.folder, file.folder);
    if (opened.failed()) {
        file.error = opened.reason();
        return file;
    }
    if (!listed.is_java()) file.source->keep_zero_bytes();
    const SourceText::Status status =
        file.source->read_regular_file_in(file.folder, listed.name, file.identity);
    if (status == SourceText::READ_NO_MEMORY) file.error = "Not enough memory";
    if (status == SourceText::OPEN_FAILED || status == SourceText::READ_FAILED) {
        file.error = file.source->failure().reason();
    }
    // What a zero byte would cut off cannot be rewritten, nor left out of a result.
    if (status == SourceText::READ_OK && file.source->stopped_at_zero()) {
        file.error = "contains a zero byte; left as it is";
    }
    return file;
}

}  // namespace tovrin
