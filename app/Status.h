// The outcome of a host command: an exit code fixed for each kind of
// failure, and the one message that explains it.
#pragma once

#include <string>
#include <utility>

namespace tervalo::host {

// Exit codes of the tervalo program; scripts rely on them.
enum class ExitCode : int {
    success = 0,        // the command did what was asked
    badInput = 1,       // bad command line, parameter file or input data
    fileFailure = 2,    // a file could not be opened, read or written
    internalError = 3,  // out of memory or another unexpected failure
};

struct Status {
    ExitCode code = ExitCode::success;  // what kind of outcome
    std::string message;                // one line for standard error, empty on success

    bool ok() const { return code == ExitCode::success; }

    static Status success() { return {}; }
    static Status badInput(std::string message) { return {ExitCode::badInput, std::move(message)}; }
    static Status fileFailure(std::string message) {
        return {ExitCode::fileFailure, std::move(message)};
    }
};

}  // namespace tervalo::host
