// The tervalo program: its subcommands, their options and the dispatch from
// a command line to one of them. main() is a thin shell over runHost().
#pragma once

#include <string>
#include <vector>

#include "cli/Console.h"
#include "cli/Loads.h"
#include "cli/Reference.h"
#include "cli/Run.h"
#include "cli/Sweep.h"
#include "cli/Weather.h"

namespace tervalo::cli {

struct HostOptions {
    RunOptions run;              // "tervalo run"
    ReferenceOptions reference;  // "tervalo reference"
    LoadsOptions loads;          // "tervalo loads"
    SweepCommandOptions sweep;   // "tervalo sweep"
    WeatherCommandOptions weather;  // "tervalo weather"
    std::string helpTopic;       // subcommand whose usage "tervalo help" prints; empty: all
};

// Runs the program on `arguments` (the program name first) and returns its
// exit code (ExitCode). Nothing is thrown; every failure ends in one line on
// `console.err`.
int runHost(const std::vector<std::string>& arguments, Console& console);

}  // namespace tervalo::cli
