// The options that describe the building and its draw-off, shared by
// "tervalo run" and "tervalo loads": --dwellings, --occupants, --draw,
// --litres-per-person and --seed, bound to a runner::BuildingDrawOptions.
#pragma once

#include <CLI/CLI.hpp>

#include "runner/BuildingDraw.h"

namespace tervalo::cli {

// Adds the options to `command`; `drawHelp` explains --draw in --help.
void addBuildingOptions(CLI::App& command, runner::BuildingDrawOptions& options,
                        const std::string& drawHelp);

}  // namespace tervalo::cli
