// "tervalo weather": an EPW or TMY3 file as the input CSV of "tervalo run
// --input", at 60 s, and the options that "tervalo run --weather" shares.
#pragma once

#include <optional>
#include <string>

#include "cli/Console.h"
#include "runner/Status.h"
#include "runner/WeatherOptions.h"
#include "runner/WeatherSource.h"
#include "weather/Spa.h"

namespace tervalo::cli {

using runner::Status;

using runner::WeatherOptions;
using runner::resolveWeatherOptions;

// Reads the file and computes its series for the plane; warns on `console.err`.
Status loadWeather(const WeatherOptions& options, double tilt, double azimuth, Console& console,
                   runner::PreparedWeather& prepared);

struct WeatherCommandOptions {
    WeatherOptions weather;         // the file and how to read it
    double tilt = 45.0;             // collector tilt, degrees from horizontal
    double azimuth = 0.0;           // collector azimuth, degrees from south, west positive
    std::string outputPath = "-";   // input CSV to write, "-" for standard output
    bool detail = false;            // add the sun and the horizontal irradiance
};

Status weatherCommand(const WeatherCommandOptions& options, Console& console);

}  // namespace tervalo::cli
