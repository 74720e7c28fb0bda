// The standard streams of one invocation, so that commands can run against
// in-memory streams in tests and benchmarks.
#pragma once

#include <iosfwd>

namespace tervalo::cli {

struct Console {
    std::istream& in;            // standard input, read by "--input -"
    std::ostream& out;           // summaries, listings and usage
    std::ostream& err;           // warnings, errors and the progress bar
    bool errIsTerminal = false;  // whether the progress bar may be drawn on `err`
};

}  // namespace tervalo::cli
