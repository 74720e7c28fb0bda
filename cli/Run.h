// "tervalo run": the model over an input file or the built-in reference
// year, with parameters from a file and the command line, a meter file, a
// summary on standard output and optionally as JSON.
#pragma once

#include <istream>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "cli/Console.h"
#include "cli/Weather.h"
#include "core/Step.h"
#include "model/Tervalo.h"
#include "runner/BuildingDraw.h"
#include "runner/Calendar.h"
#include "runner/RunCase.h"
#include "runner/Simulation.h"
#include "runner/Status.h"
#include "runner/Summary.h"
#include "weather/SolarPosition.h"

namespace tervalo::cli {

using runner::RunSummary;
using runner::Status;

inline constexpr std::string_view standardStreamName = "-";  // a path that means stdin or stdout

struct RunOptions {
    std::string inputPath;                        // input CSV, "-" for standard input; empty: the reference year
    long inputStepSeconds = stepSeconds;          // model time each input row lasts, a multiple of the step
    std::string parameterFile;                    // "name = value" lines, applied first; empty: none
    std::vector<std::string> settings;            // "name=value", applied after the parameter file
    std::string outputPath;                       // meter CSV; empty: none
    long every = runner::calendar::stepsPerHour;  // steps between two rows of the meter CSV
    std::string jsonPath;                         // summary as JSON; empty: none
    std::string tracePath;                        // plant temperatures and states as CSV; empty: none
    long traceEvery = 1;                          // steps between two rows of the trace
    std::string reportPath;                       // the run's page as HTML; empty: none
    int reportWeek = 0;                           // week of the run the page shows, from 1; 0: chosen
    long steps = 0;                               // at most this many steps; 0: the whole input or year
    Site site;                                    // location and collector (tilt, azimuth) of the run
    WeatherOptions weather;                       // --weather FILE and how to read it; --latitude and
                                                  // --longitude also place the reference year
    runner::BuildingDrawOptions building;         // dwellings, occupants and the draw-off source
};

// The model parameters: defaults, then the parameter file, then the building
// described by --dwellings and --occupants (or the file's lines of those
// names), then every --set. `building`, when not null, gets that building.
Status resolveParameters(const RunOptions& options, Parameters& parameters,
                         runner::ResolvedBuilding* building = nullptr);

// The site and collector of the run: --latitude and --longitude over the defaults.
Site runSite(const RunOptions& options);

// The case that `options` run from `initial` parameters and `building`.
runner::RunCase runCaseOf(const RunOptions& options, const Parameters& initial,
                          const runner::ResolvedBuilding& building);

// Checks the options that do not depend on any file.
Status validateRunOptions(const RunOptions& options);

// Runs the model from `initial` parameters over the input CSV in `input`
// (named `inputName` in messages), or over the stream of `weather` when it is not null,
// or else over the reference year; writes the meter rows to `meterCsv` when
// it is not null, warnings and progress to `console.err`, and fills
// `summary`, its months in the weather file's calendar. The draw-off of
// --draw, or the reference draw-off of a described `building`, replaces the
// source's own. `extra` observers (a trace, a report) watch the run too.
// Runs through runner::simulateCase. Opens no file but a --draw profile.
Status simulate(const RunOptions& options, const Parameters& initial, std::istream* input,
                const std::string& inputName, std::ostream* meterCsv, Console& console,
                RunSummary& summary, const runner::ResolvedBuilding& building = {},
                std::span<runner::RunObserver* const> extra = {},
                WeatherRun* weather = nullptr);

// The whole command: files opened, results written beside their targets and
// renamed into place only when the run succeeded, summary printed.
Status runCommand(const RunOptions& options, Console& console);

}  // namespace tervalo::cli
