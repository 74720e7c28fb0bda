// "tervalo reference": the built-in reference year written as an input file
// that "tervalo run --input" reads back to the same bits. The header is
// "time" plus the six input names; `time` is the start of the row's step in
// seconds from 00:00 on 1 January.
#pragma once

#include <string>

#include "cli/Console.h"
#include "runner/Status.h"
#include "weather/SolarPosition.h"

namespace tervalo::cli {

using runner::Status;

struct ReferenceOptions {
    std::string outputPath;  // input CSV to write, "-" for standard output
    long steps = 0;          // steps to write; 0: the whole year
    Site site;               // location and collector orientation
};

Status referenceCommand(const ReferenceOptions& options, Console& console);

}  // namespace tervalo::cli
