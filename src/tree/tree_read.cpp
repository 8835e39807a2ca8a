#include "tree/tree_read.h"

namespace tovrin {

ReadFile read_whole(const TreeFile& listed) {
    ReadFile file;
    file.failure = listed.folders->open(listed.folder, file.folder);
    if (file.failed()) return file;
    if (!listed.is_java()) file.source->keep_zero_bytes();
    const SourceText::Status status =
        file.source->read_regular_file_in(file.folder, listed.name, file.identity);
    if (status == SourceText::READ_NO_MEMORY) file.failure = out_of_memory();
    if (status == SourceText::OPEN_FAILED || status == SourceText::READ_FAILED) {
        file.failure = file.source->failure();
    }
    // What a zero byte would cut off cannot be rewritten, nor left out of a result.
    if (status == SourceText::READ_OK && file.source->stopped_at_zero()) {
        file.failure = Failure::with_words("read", "contains a zero byte; left as it is");
    }
    return file;
}

bool still_as_read(const TreeFile& file, const FileIdentity& read) {
    FolderHandle folder;
    if (file.folders->open(file.folder, folder).failed()) return false;
    FileIdentity now;
    EntryKind kind = ENTRY_OTHER;
    if (look_at_entry(folder, file.name, now, kind).failed()) return false;
    return kind == ENTRY_REGULAR && same_unchanged(read, now);
}

}  // namespace tovrin
