// How a weather file becomes the model's inputs, as "tervalo run --weather"
// and the Python package's tervalo.run(weather=...) are told it: the site,
// the clock, the ground, the sky model and the cold water, turned into the
// options of the two stages of weather/MinuteWeather.h.
#pragma once

#include <optional>
#include <string>

#include "runner/Status.h"
#include "weather/MinuteWeather.h"
#include "weather/Spa.h"

namespace tervalo::runner {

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

}  // namespace tervalo::runner
