// Why a call of the platform layer failed, as a value: the system's error code, taken
// at the moment of the failure, and the step that failed.
#pragma once

#include <string>

namespace tovrin {

class Failure {
public:
    // Nothing failed.
    Failure() = default;
    // `doing` names the step ("open", "write", "sync", "rename"); `code` is errno, or
    // on Windows the last error, when the step failed: 0 where the system gave none.
    Failure(const char* doing, int code) : doing_(doing), code_(code) {}
    // A step that failed for a reason of the program's own, not the system's: `words`
    // is what reason() says, a literal that outlives the value.
    static Failure with_words(const char* doing, const char* words) {
        Failure failure(doing, 0);
        failure.words_ = words;
        return failure;
    }

    // The same failure, of an output written in place over its input whose old text
    // could not be written back after it: reason() says so after the failure's own
    // words.
    Failure not_restored() const {
        Failure failure = *this;
        failure.not_restored_ = true;
        return failure;
    }

    bool failed() const { return doing_ != nullptr; }
    // Whether the file the failed step wrote was left holding neither its old text nor
    // the new one (see not_restored).
    bool left_torn() const { return not_restored_; }
    const char* doing() const { return doing_ != nullptr ? doing_ : ""; }
    int code() const { return code_; }

    // The system's words for the code ("Permission denied"), without a full stop;
    // "Input/output error" where the system gave no code; the own words of a failure
    // made with_words; followed by NOT_RESTORED_WORDS for a failure not_restored.
    std::string reason() const;

    // What reason() adds for a failure not_restored.
    static constexpr const char* NOT_RESTORED_WORDS = "; its old text could not be written back";

private:
    // reason() but for NOT_RESTORED_WORDS, in each platform's own words.
    std::string own_reason() const;

    const char* doing_ = nullptr;
    int code_ = 0;
    const char* words_ = nullptr;
    bool not_restored_ = false;
};

inline std::string Failure::reason() const {
    return not_restored_ ? own_reason() + NOT_RESTORED_WORDS : own_reason();
}

// Why an output that was to replace its own input was not written: the input is no
// longer the file it was when read (`doing` names the step that found it out).
inline Failure changed_during_run(const char* doing) {
    return Failure::with_words(doing, "changed during the run; left as it is");
}

// Why a new file made whole was not put in place: its holder withheld it, since what it
// was decided on changed meanwhile.
inline Failure withheld() {
    return Failure::with_words("withhold", "not put in place");
}

// Why a file that was to be read was not: it is no regular file (a FIFO, a socket, a
// device), which is never waited on.
inline Failure not_a_regular_file() {
    return Failure::with_words("read", "not a regular file; left as it is");
}

// Why an output was not written: something that is no regular file (a FIFO, a socket,
// a device, a folder) stands at its name, and is neither opened to wait on nor written.
inline Failure not_a_regular_output() {
    return Failure::with_words("open", "not a regular file; left as it is");
}

}  // namespace tovrin
