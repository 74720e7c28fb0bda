// "tervalo weather": an EPW or TMY3 file as the input CSV of "tervalo run
// --input", at 60 s, and the options that "tervalo run --weather" shares.
#pragma once

#include <optional>
#include <string>

#include "cli/Console.h"
#include "runner/Status.h"
#include "runner/WeatherSource.h"
#include "weather/Spa.h"

namespace tervalo::cli {

using runner::Status;

// How a weather file becomes the model's inputs.
struct WeatherOptions {
    std::string path;                  // EPW or TMY3 file; empty: none
    std::optional<double> latitude;    // degrees north; empty: the file's
    std::optional<double> longitude;   // degrees east; empty: the file's
    std::optional<double> timeZone;    // hours ahead of UTC of the file's clock; empty: the file's
    std::optional<double> albedo;      // ground reflectance; empty: the file's, else 0.2
    std::string sky = "perez";         // isotropic, hdkr or perez
    std::string coldWater = "correlation";  // correlation, ground or a temperature in degC
    double deltaT = weather::defaultDeltaT;  // TT - UT, s
};

// Checks the options and turns them into the two stages' options.
Status resolveWeatherOptions(const WeatherOptions& options, double tilt, double azimuth,
                             weather::SiteOptions& site, weather::PlaneOptions& plane);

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
