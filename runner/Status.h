// The outcome of reading, checking or running: what kind of failure, and
// the one message that explains it. Front ends map the kind to their own
// signal (the tervalo program to an exit code, a binding to an exception).
#pragma once

#include <string>
#include <utility>

namespace tervalo::runner {

enum class StatusCode {
    success,        // done as asked
    badInput,       // bad settings, parameter file or input data
    fileFailure,    // a file could not be opened, read or written
    internalError,  // out of memory or another unexpected failure
};

struct Status {
    StatusCode code = StatusCode::success;  // what kind of outcome
    std::string message;                    // one line for the user, empty on success

    bool ok() const { return code == StatusCode::success; }

    static Status success() { return {}; }
    static Status badInput(std::string message) { return {StatusCode::badInput, std::move(message)}; }
    static Status fileFailure(std::string message) {
        return {StatusCode::fileFailure, std::move(message)};
    }
};

}  // namespace tervalo::runner
