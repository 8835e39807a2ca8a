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

    bool failed() const { return doing_ != nullptr; }
    const char* doing() const { return doing_ != nullptr ? doing_ : ""; }
    int code() const { return code_; }

    // The system's words for the code ("Permission denied"), without a full stop;
    // "Input/output error" where the system gave no code.
    std::string reason() const;

private:
    const char* doing_ = nullptr;
    int code_ = 0;
};

}  // namespace tovrin
