// One output file replaced safely on POSIX systems (see driver/output_file.h), and the
// commit protocol that every new file goes through, alone or in a batch.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <utility>

#include "driver/interrupt_line.h"
#include "driver/temporary_name.h"
#include "posix_file_calls.h"
#include "posix_interrupts.h"
#include "posix_output_state.h"

namespace tovrin {

namespace {

bool unnamed_files_allowed = true;

}  // namespace

void allow_unnamed_files(bool allowed) {
    unnamed_files_allowed = allowed;
}

OutputFile::State::~State() {
    if (fd_ >= 0) ::close(fd_);
    discard_temporary();
}

void OutputFile::State::discard_temporary() {
    if (temporary_.empty()) return;
    InterruptsHeld held;
    ::unlinkat(folder_, temporary_.c_str(), 0);
    forget_temporary(slot_);
    slot_ = -1;
    temporary_.clear();
}

// Decides once where the output goes: the links the path names are followed now, to
// the entry they end at, and its folder is opened. Every later step works on that
// folder, so a path changed after this look cannot lead the result elsewhere.
bool OutputFile::State::open_folder(const char* path) {
    std::string followed;
    if (!follow_links(path, followed)) return false;
    name_ = base_of(followed);
    if (name_.empty() || name_ == "." || name_ == "..") {
        errno = EISDIR;
        return false;
    }
    const std::string folder = folder_of(followed);
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#ifdef O_PATH
    // A folder this user may write but not list is still a folder to work in.
    if (fd < 0 && errno == EACCES) fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
    if (fd < 0) return false;
    shared_folder_ = std::make_shared<OpenFolder>(fd);
    folder_ = fd;
    return true;
}

// An output that is no regular file (a device, a FIFO, or a pipe or terminal reached
// through /dev/fd or /dev/stdout, whose links name no path to follow) is written where
// the path leads. Judged on the file opened: a regular file found there, even one
// swapped in after a look, is closed untouched and goes the way of regular outputs.
bool OutputFile::State::open_device(const char* path) {
    const int fd = ::open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat opened;
    if (::fstat(fd, &opened) == 0 && !S_ISREG(opened.st_mode) && !S_ISDIR(opened.st_mode)) {
        return keep_for_writing_in_place(fd, opened);
    }
    ::close(fd);
    return false;
}

bool OutputFile::State::open_any(const char* path, const FileIdentity& input,
                                 const Refused* refused) {
    // An output that is to replace its input is no device.
    if (!only_input_ && open_device(path)) return true;
    if (!open_folder(path)) return false;
    return take_entry(open_entry(), input, refused);
}

// The steps for an entry of a folder its holder opened: the entry is taken as it is,
// never followed if a link, and anything but a regular file (or nothing) fails unless
// it is to be replaced as a link is. Opened without waiting, so a FIFO never blocks.
bool OutputFile::State::open_named_entry(const FolderHandle& folder, const std::string& name,
                                         const FileIdentity& input, const Refused* refused) {
    name_ = name;
    shared_folder_ = folder;
    folder_ = folder->fd;
    never_wait_ = true;
    const int fd = open_entry();
    struct stat found {};
    if (fd < 0 || only_input_) return take_entry(fd, input, refused);
    if (::fstat(fd, &found) != 0 || !S_ISREG(found.st_mode) || !make_blocking(fd)) {
        not_regular_found_ = S_ISREG(found.st_mode) == 0;
        ::close(fd);
        return false;
    }
    return take_entry(fd, input, refused, &found);
}

// The entry under the output's name, not followed if a link: open for writing, or for
// reading only where it may not be written (a read-only input may still be rewritten,
// as its folder allows).
int OutputFile::State::open_entry() const {
    const char* name = name_.c_str();
    // Whatever is found in the input's place is only looked at: a FIFO must not block.
    const bool wait = !only_input_ && !never_wait_;
    const int fd =
        ::openat(folder_, name, O_WRONLY | O_NOFOLLOW | O_CLOEXEC | (wait ? 0 : O_NONBLOCK));
    if (fd >= 0 || errno != EACCES) return fd;
    return ::openat(folder_, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

// Goes on from the entry open on `fd` (`looked`: its fstat, where taken already), or
// from why it could not be opened.
bool OutputFile::State::take_entry(int fd, const FileIdentity& input, const Refused* refused,
                                   const struct stat* looked) {
    if (fd < 0 && only_input_ && (errno == ENOENT || errno == ELOOP || errno == ENXIO)) {
        changed_found_ = true;
        return false;
    }
    if (fd < 0) {
        // Nothing there, or a symbolic link that appeared since the path was followed:
        // an entry the new file takes the place of, never a way elsewhere.
        entry_existed_ = errno == ELOOP;
        return (errno == ENOENT || errno == ELOOP) && open_replacement(nullptr, -1);
    }
    entry_existed_ = true;
    struct stat opened {};
    const int flags = ::fcntl(fd, F_GETFL);
    if (looked != nullptr) opened = *looked;
    if ((looked == nullptr && ::fstat(fd, &opened) != 0) || flags < 0) {
        ::close(fd);
        return false;
    }
    if (refused != nullptr && *refused && (*refused)(identity_of(opened))) {
        ::close(fd);
        refused_found_ = true;
        errno = EEXIST;
        return false;
    }
    const bool writable = (flags & O_ACCMODE) == O_WRONLY;
    if (open_existing(fd, opened, input, writable)) return true;
    if (fd_ != fd) ::close(fd);
    return false;
}

// Judged on the file opened, so that a path swapped after a look at it cannot lead the
// result onto the input. Keeps `fd` where the file is written in place; the caller
// closes it otherwise.
bool OutputFile::State::open_existing(int fd, const struct stat& opened, const FileIdentity& input,
                                      bool writable) {
    if (only_input_ && !same_unchanged(read_, identity_of(opened))) {
        changed_found_ = true;
        return false;
    }
    const bool is_input = same_file(identity_of(opened), input);
    if (!is_input) {
        if (!writable) return false;
        if (!S_ISREG(opened.st_mode) || opened.st_nlink > 1 ||
            rename_refused(folder_, fd, opened)) {
            return keep_for_writing_in_place(fd, opened);
        }
    }
    // An input with other names, to be replaced only as read, is written where it is,
    // as a hard-linked output is, so that every name shows the result.
    if (only_input_ && writable && opened.st_nlink > 1)
        return keep_for_writing_in_place(fd, opened);
    if (open_replacement(&opened, fd)) {
        ::close(fd);
        return true;
    }
    // Only a folder that refuses new files sends a writable file in place; a full
    // disk, a lack of descriptors or an I/O error fails the run.
    if (is_input || !refused_by_folder(errno)) return false;
    return keep_for_writing_in_place(fd, opened);
}

// Keeps `fd` as the output, to be written over where it is once the result is ready.
bool OutputFile::State::keep_for_writing_in_place(int fd, const struct stat& opened) {
    fd_ = fd;
    regular_in_place_ = S_ISREG(opened.st_mode);
    return true;
}

// Makes the new file, with the attributes of the file it replaces (`existing`, open
// on `existing_fd`) or those of a file made anew. errno tells why not.
bool OutputFile::State::open_replacement(const struct stat* existing, int existing_fd) {
    if (!(unnamed_files_allowed && open_unnamed(existing != nullptr ? 0600 : 0666)) &&
        !open_named()) {
        return false;
    }
    replacing_ = true;
    if (keep_attributes(existing, existing_fd) &&
        (!takes_mode_ || ::fchmod(fd_, static_cast<mode_t>(like_.mode)) == 0)) {
        return true;
    }
    const int error = errno;
    ::close(fd_);
    fd_ = -1;
    discard_temporary();
    replacing_ = false;
    errno = error;
    return false;
}

// Mode, owner, group and extended attributes of the replaced file. The owner may be
// beyond this user's power to keep, the group less so; the permission bits always can
// be (after fchown, which may clear some of them).
bool OutputFile::State::keep_attributes(const struct stat* existing, int existing_fd) {
    if (existing == nullptr) {
        // As a file created by open() would be.
        return unnamed_ || ::fchmod(fd_, 0666 & ~current_umask()) == 0;
    }
    if (::fchown(fd_, existing->st_uid, existing->st_gid) != 0) {
        (void)!::fchown(fd_, static_cast<uid_t>(-1), existing->st_gid);
    }
    return ::fchmod(fd_, existing->st_mode & 07777) == 0 && copy_attributes(existing_fd, fd_);
}

bool OutputFile::State::open_unnamed(mode_t mode) {
#ifdef O_TMPFILE
    // Naming the file later goes through /proc unless the process is privileged.
    static const bool nameable = ::access("/proc/self/fd", X_OK) == 0 || ::geteuid() == 0;
    if (!nameable) return false;
    fd_ = ::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    unnamed_ = fd_ >= 0;
    return unnamed_;
#else
    (void)mode;
    return false;
#endif
}

bool OutputFile::State::open_named() {
    InterruptsHeld held;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = temporary_name(static_cast<unsigned long long>(::getpid()));
        fd_ = ::openat(folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       0600);
        if (fd_ < 0 && errno == EEXIST) continue;
        if (fd_ < 0) return false;
        temporary_ = name;
        slot_ = note_temporary(folder_, name.c_str());
        if (slot_ >= 0) return true;
        // Every note is taken: a name an interrupt could leave behind is not made.
        ::close(fd_);
        fd_ = -1;
        discard_temporary();
        errno = EMFILE;
        return false;
    }
    return false;
}

// Gives the complete unnamed file its place: straight under the output's name when
// nothing holds it, else under a name of its own that the rename then moves.
bool OutputFile::State::link_in() {
    if (!unnamed_) return true;
    if (!entry_existed_ && link_unnamed(fd_, folder_, name_)) {
        unnamed_ = false;
        return true;
    }
    if (!entry_existed_ && errno != EEXIST) return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = temporary_name(static_cast<unsigned long long>(::getpid()));
        slot_ = note_temporary(folder_, name.c_str());
        if (slot_ < 0) {
            errno = EMFILE;
            return false;
        }
        if (link_unnamed(fd_, folder_, name)) {
            temporary_ = name;
            unnamed_ = false;
            return true;
        }
        forget_temporary(slot_);
        slot_ = -1;
        if (errno != EEXIST) return false;
    }
    return false;
}

bool OutputFile::State::still_as_read(const InterruptsHeld& /*held*/) {
    if (!only_input_) return true;
    struct stat found {};
    if (::fstatat(folder_, name_.c_str(), &found, AT_SYMLINK_NOFOLLOW) == 0 &&
        same_unchanged(read_, identity_of(found))) {
        return true;
    }
    ::close(fd_);
    fd_ = -1;
    discard_temporary();
    return false;
}

// Whether the input held in place for writing is still as it was read, where only that
// may be written over; looked at once it is locked.
bool OutputFile::State::still_unchanged() {
    if (!only_input_) return true;
    struct stat found {};
    if (::fstat(fd_, &found) != 0) return false;
    changed_found_ = !same_unchanged(read_, identity_of(found));
    return !changed_found_;
}

// Linking in and the rename follow each other with the interrupts held (as `held`
// shows), so only SIGKILL or a crash between the two can leave the new file's own name
// behind.
bool OutputFile::State::put_in_place(const InterruptsHeld& /*held*/) {
    const bool placed =
        link_in() && (temporary_.empty() ||
                      ::renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) == 0);
    if (placed) {
        forget_temporary(slot_);
        slot_ = -1;
        temporary_.clear();
    }
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    return placed && closed;
}

// Makes a rename in the folder survive a power cut; where that cannot be done it
// stands all the same.
void OutputFile::State::sync_folder() const {
    (void)sync_file(folder_);
}

// An output that is not replaced is written over under an exclusive lock, so that two
// runs never mix, with its room reserved first and the rest of its old content cut
// off only after the result is in it. An input whose old text is known gets it back
// when the write fails once begun; errno stays the write's.
bool OutputFile::State::write_in_place(const std::vector<std::string_view>& text) {
    bool written = true;
    if (regular_in_place_) {
        const uint64_t size = size_of(text);
        written = lock_exclusive(fd_) && still_unchanged() && reserve_room(fd_, size);
        // Nothing of the file has been touched before this point.
        if (written) {
            written = write_spans(fd_, text) && ::ftruncate(fd_, static_cast<off_t>(size)) == 0 &&
                      sync_file(fd_);
            if (!written && restores_) {
                const int error = errno;
                not_restored_ = !write_back_old_text();
                errno = error;
            }
        }
    } else {
        written = write_spans(fd_, text);
    }
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (written && closed) count_output_placed();
    return written && closed;
}

// Puts the input's old text back over a write in place that failed, whole: from the
// start, cut to its length, and synced.
bool OutputFile::State::write_back_old_text() {
    return ::lseek(fd_, 0, SEEK_SET) == 0 && write_spans(fd_, {old_text_}) &&
           ::ftruncate(fd_, static_cast<off_t>(old_text_.size())) == 0 && sync_file(fd_);
}

// The times of last access and change of content of the file the new one is made
// from, given to the new file once it is written.
bool OutputFile::State::take_times() const {
    const auto time_of = [](int64_t nanoseconds) {
        struct timespec t {};
        t.tv_sec = static_cast<time_t>(nanoseconds / 1000000000);
        t.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
        if (t.tv_nsec < 0) {
            t.tv_nsec += 1000000000;
            --t.tv_sec;
        }
        return t;
    };
    const struct timespec times[2] = {time_of(like_.accessed), time_of(like_.modified)};
    return ::futimens(fd_, times) == 0;
}

// Writes the new file, or the output held in place whole.
Failure OutputFile::State::write(const std::vector<std::string_view>& text) {
    const bool written = replacing_ ? write_spans(fd_, text) && (!takes_times_ || take_times())
                                    : write_in_place(text);
    if (written) return Failure();
    if (changed_found_) return changed_during_run("write");
    const Failure failure = failure_of("write");
    return not_restored_ ? failure.not_restored() : failure;
}

Failure OutputFile::State::open(const char* path, const FileIdentity& input,
                                const Refused* refused) {
    if (open_any(path, input, refused)) return Failure();
    return changed_found_ ? changed_during_run("open") : failure_of("open");
}

Failure OutputFile::State::open_entry_in(const FolderHandle& folder, const std::string& name,
                                         const FileIdentity& input, const Refused* refused) {
    if (open_named_entry(folder, name, input, refused)) return Failure();
    if (changed_found_) return changed_during_run("open");
    if (not_regular_found_ || errno == ENXIO) return not_a_regular_output();
    return failure_of("open");
}

Failure OutputFile::commit(const std::vector<std::string_view>& text) {
    State& s = *state_;
    const Failure written = s.write(text);
    if (written.failed() || !s.replacing()) return written;
    NewFiles alone;
    alone.take({&s});
    alone.make_durable(false);
    alone.put_in_place();
    alone.sync_folders();
    return alone.outcome(0);
}

void NewFiles::take(std::vector<OutputFile::State*> files) {
    files_ = std::move(files);
    places_.assign(files_.size(), FolderPlace{});
    outcomes_.assign(files_.size(), Failure());
}

void NewFiles::make_durable(bool whole_file_systems) {
    for (size_t k = 0; k < files_.size(); ++k) {
        if (!files_[k]->replacing()) continue;
        // Every file holds its folder open, so one descriptor is one folder.
        if (k != 0 && places_[k - 1].known &&
            files_[k]->folder_fd() == files_[k - 1]->folder_fd()) {
            places_[k] = places_[k - 1];
            continue;
        }
        struct stat folder {};
        if (::fstat(files_[k]->folder_fd(), &folder) == 0) {
            places_[k] = FolderPlace{true, folder.st_dev, folder.st_ino};
        }
    }
    // The first file on each file system was opened first, so a sync of the whole file
    // system from its descriptor covers every later write there.
    std::set<dev_t> synced;
    std::set<dev_t> tried;  // a sync of the whole file system was tried here
    for (size_t k = 0; k < files_.size(); ++k) {
        const OutputFile::State& s = *files_[k];
        if (!s.replacing()) continue;
        const FolderPlace& place = places_[k];
        const bool whole = whole_file_systems && place.known;
        if (whole && synced.count(place.device) != 0) continue;
        if (whole && tried.insert(place.device).second && sync_file_system(s.file())) {
            synced.insert(place.device);
        } else if (!sync_file(s.file())) {
            outcomes_[k] = failure_of("sync");
        }
    }
}

void NewFiles::put_in_place() {
    InterruptsHeld held;
    for (size_t k = 0; k < files_.size(); ++k) {
        OutputFile::State& s = *files_[k];
        if (outcomes_[k].failed() || !s.replacing()) continue;
        if (!s.still_as_read(held)) {
            outcomes_[k] = changed_during_run("rename");
        } else if (!s.put_in_place(held)) {
            outcomes_[k] = failure_of("rename");
        } else {
            count_output_placed();
        }
    }
}

void NewFiles::sync_folders() const {
    std::set<std::pair<dev_t, ino_t>> synced;
    for (size_t k = 0; k < files_.size(); ++k) {
        if (outcomes_[k].failed() || !files_[k]->replacing()) continue;
        // A folder whose place could not be told is synced on its own.
        if (!places_[k].known || synced.insert({places_[k].device, places_[k].inode}).second) {
            files_[k]->sync_folder();
        }
    }
}

OutputFile::OutputFile() : state_(std::make_unique<State>()) {}

OutputFile::~OutputFile() = default;

Failure OutputFile::open(const char* path, const FileIdentity& input) {
    return state_->open(path, input);
}

}  // namespace tovrin
