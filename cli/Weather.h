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

// A weather file read and ready to stream into a run.
struct WeatherRun {
    weather::WeatherData data;        // the file as read
    weather::SiteOptions site;        // the site stage's options
    weather::PlaneOptions plane;      // the plane and the sky
    ReferenceDrawOff drawOff;         // the building's draw-off unless another source replaces it
    std::optional<runner::WeatherStream> stream;  // the run's source, started

    WeatherRun() = default;
    WeatherRun(const WeatherRun&) = delete;
    WeatherRun& operator=(const WeatherRun&) = delete;
};

// Reads the file and starts its stream of `steps` steps (0: the whole file).
Status openWeatherRun(const WeatherOptions& options, double tilt, double azimuth, long steps, WeatherRun& run);

// The summary's warnings on `console.err`, each naming the file.
void warnOfWeather(const std::string& path, const weather::WeatherSummary& summary, Console& console);

struct WeatherCommandOptions {
    WeatherOptions weather;         // the file and how to read it
    double tilt = 45.0;             // collector tilt, degrees from horizontal
    double azimuth = 0.0;           // collector azimuth, degrees from south, west positive
    std::string outputPath = "-";   // input CSV to write, "-" for standard output
    bool detail = false;            // add the sun and the horizontal irradiance
};

Status weatherCommand(const WeatherCommandOptions& options, Console& console);

}  // namespace tervalo::cli
