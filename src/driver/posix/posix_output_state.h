// The inner interface of the POSIX output files: the state of one output, which
// OutputFile wraps, the batch holds many of and the tests reach; and the commit
// protocol every new file goes through, alone or in a batch.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "driver/failure.h"
#include "driver/output_state.h"
#include "posix_interrupts.h"
#include "posix_open_folder.h"

namespace tovrin {

// One output: the folder it lies in, opened once, and the file written there.
struct OutputFile::State : OutputStateBase {
public:
    State() = default;
    ~State();

    // Gets the path ready as OutputFile::open does, asking `refused`, where given, of
    // the file found there.
    Failure open(const char* path, const FileIdentity& input, const Refused* refused = nullptr);
    // The same for the entry `name` of `folder`, a folder opened by its holder: nothing
    // there is followed if a link (a link is replaced, as a missing entry is taken), and
    // nothing that is no regular file is opened to wait on or written.
    Failure open_entry_in(const FolderHandle& folder, const std::string& name,
                          const FileIdentity& input, const Refused* refused);
    // Writes the text into the new file, or over the output held in place, which is
    // then done with.
    Failure write(const std::vector<std::string_view>& text);

    // Whether a new file takes the path's place; else the output is written in place.
    bool replacing() const { return replacing_; }
    // Whether the new file has a name of its own in the folder (.tovrin-XXXXXX), which a
    // SIGKILL would leave there.
    bool named_temporary() const { return !temporary_.empty(); }

    // The steps of the commit protocol (NewFiles takes them): the new file's
    // descriptor, to sync; giving it the output's name; syncing the folder that took it.
    int file() const { return fd_; }
    int folder_fd() const { return folder_; }
    // Whether the entry the new file is to replace is still the input as it was read,
    // where the output is to replace only that; asked with the interrupts held, just
    // before put_in_place. When it is not, the new file is let go.
    bool still_as_read(const InterruptsHeld& held);
    bool put_in_place(const InterruptsHeld& held);
    void sync_folder() const;

private:
    bool open_any(const char* path, const FileIdentity& input, const Refused* refused);
    bool open_folder(const char* path);
    bool open_device(const char* path);
    bool open_named_entry(const FolderHandle& folder, const std::string& name,
                          const FileIdentity& input, const Refused* refused);
    int open_entry() const;
    bool take_entry(int fd, const FileIdentity& input, const Refused* refused,
                    const struct stat* looked = nullptr);
    bool open_existing(int fd, const struct stat& opened, const FileIdentity& input, bool writable);
    bool keep_for_writing_in_place(int fd, const struct stat& opened);
    bool open_replacement(const struct stat* existing, int existing_fd);
    bool open_unnamed(mode_t mode);
    bool open_named();
    bool keep_attributes(const struct stat* existing, int existing_fd);
    bool still_unchanged();
    bool write_in_place(const std::vector<std::string_view>& text);
    bool write_back_old_text();
    bool take_times() const;
    bool link_in();
    void discard_temporary();

    int folder_ = -1;             // the output's folder, opened once; every step is relative to it
    FolderHandle shared_folder_;  // owns folder_
    std::string name_;            // the output's last component in that folder
    int fd_ = -1;                 // the file written
    bool replacing_ = false;      // else written in place
    bool regular_in_place_ = false;   // in place: a regular file, locked, reserved and synced
    bool unnamed_ = false;            // the new file has no name yet
    bool entry_existed_ = false;      // the folder held an entry under the output's name
    std::string temporary_;           // the new file's name in the folder, once it has one
    int slot_ = -1;                   // where the interrupt handler notes that name
    bool not_regular_found_ = false;  // no regular file stood at a name in a folder held
    bool never_wait_ = false;         // the entry is opened without waiting, whatever it is
    bool not_restored_ = false;       // a failed write in place could not write back the old text
};

// For tests: whether the outputs opened from now on may use an unnamed file where the
// system offers one (they do unless told otherwise).
void allow_unnamed_files(bool allowed);

// Where a new file's folder lies, device and inode, looked at once for the syncs
// (the new file lies on its folder's file system); `known` false where it could not
// be told.
struct FolderPlace {
    bool known = false;
    dev_t device{};
    ino_t inode{};
};

// The commit protocol, written once: new files written whole are made durable, then
// put in place with the interrupts held, then each folder that took one is synced.
// OutputFile::commit takes one file through every step at once; the batch takes many
// through each step in turn, the syncs on a thread of its own.
class NewFiles {
public:
    // The files to take through the protocol; a file written in place is passed over.
    void take(std::vector<OutputFile::State*> files);
    // Syncs the new files: with `whole_file_systems`, each file system they are on once
    // where that reports failures, and the files of one whose sync failed (or that
    // cannot be synced whole) one by one, so each failure is told of the file it hit.
    void make_durable(bool whole_file_systems);
    // Links or renames each durable new file over its path, the interrupts held once.
    void put_in_place();
    // Syncs each folder that took a new name once.
    void sync_folders() const;

    size_t size() const { return files_.size(); }
    // What became of the k-th file.
    const Failure& outcome(size_t k) const { return outcomes_[k]; }

private:
    std::vector<OutputFile::State*> files_;
    std::vector<FolderPlace> places_;
    std::vector<Failure> outcomes_;
};

}  // namespace tovrin
