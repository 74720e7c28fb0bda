// Exit codes of the tervalo program; scripts rely on them.
#pragma once

#include "runner/Status.h"

namespace tervalo::cli {

enum class ExitCode : int {
    success = 0,        // the command did what was asked
    badInput = 1,       // bad command line, parameter file or input data
    fileFailure = 2,    // a file could not be opened, read or written
    internalError = 3,  // out of memory or another unexpected failure
};

constexpr ExitCode exitCodeOf(runner::StatusCode code) {
    switch (code) {
        case runner::StatusCode::success:
            return ExitCode::success;
        case runner::StatusCode::badInput:
            return ExitCode::badInput;
        case runner::StatusCode::fileFailure:
            return ExitCode::fileFailure;
        case runner::StatusCode::internalError:
            break;
    }
    return ExitCode::internalError;
}

}  // namespace tervalo::cli
