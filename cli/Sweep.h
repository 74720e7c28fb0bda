// "tervalo sweep": many variants of a base case on every core, one table of
// results; and "tervalo sweep --merge", which joins the tables that the
// shards of one sweep wrote on several machines.
#pragma once

#include <string>
#include <vector>

#include "cli/Console.h"
#include "cli/Run.h"
#include "runner/Status.h"
#include "runner/Sweep.h"
#include "runner/SweepRun.h"

namespace tervalo::cli {

struct SweepCommandOptions {
    RunOptions base;                      // the base case: the options of "run" that define a run
    std::vector<std::string> axes;        // "--vary NAME=V1,V2,..." or "NAME=START:STOP:STEP"
    std::string variantsPath;             // variants CSV; empty: the axes
    long jobs = 0;                        // workers; 0: one per core
    std::string shard;                    // "I/N", I from 1 to N; empty: the whole sweep
    std::string outputPath;               // results CSV; empty: none (standard output without --json)
    std::string jsonPath;                 // results as JSON; empty: none
    std::string monthlyPath;              // month table CSV; empty: none
    std::string reportPath;               // the sweep's page as HTML; empty: none
    std::vector<std::string> mergeParts;  // shard tables to join into outputPath
};

// The base case of "run"'s options: the parameter file, the building, every --set.
Status baseCase(const RunOptions& options, runner::RunCase& run);

// "I/N" with 1 <= I <= N, as the shard of the runner (0-based).
Status parseShard(const std::string& text, runner::Shard& shard);

Status sweepCommand(const SweepCommandOptions& options, Console& console);

}  // namespace tervalo::cli
