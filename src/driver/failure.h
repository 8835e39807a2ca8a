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

    bool failed() const { return doing_ != nullptr; }
    const char* doing() const { return doing_ != nullptr ? doing_ : ""; }
    int code() const { return code_; }

    // The system's words for the code ("Permission denied"), without a full stop;
    // "Input/output error" where the system gave no code; the own words of a failure
    // made with_words.
    std::string reason() const;

private:
    const char* doing_ = nullptr;
    int code_ = 0;
    const char* words_ = nullptr;
};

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
