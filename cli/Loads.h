// "tervalo loads": the draw-off profile of a building written as the CSV that
// "tervalo run --draw FILE" reads back bit for bit, with its figures: litres
// a day for the building, per dwelling and per person, the peak flow and the
// share of the volume drawn in each hour of the day.
#pragma once

#include <string>
#include <vector>

#include "cli/Console.h"
#include "runner/BuildingDraw.h"
#include "runner/Status.h"
#include "weather/SolarPosition.h"

namespace tervalo::cli {

struct LoadsOptions {
    std::string outputPath;                // profile CSV to write, "-" for standard output
    long days = 365;                       // days of the profile
    runner::BuildingDrawOptions building;  // the building and the source; draw empty: reference
    std::vector<std::string> settings;     // "name=value"; tapSetpointTemperature sets the tapping volumes
    Site site;                             // of the reference year, whose cold water the tappings meet
};

runner::Status loadsCommand(const LoadsOptions& options, Console& console);

}  // namespace tervalo::cli
