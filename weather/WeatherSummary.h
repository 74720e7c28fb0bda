// What a run's summary says about its weather: the site, the year, the
// annual irradiation on the horizontal and in the plane, the mean air and
// cold-water temperatures, and the warnings a user should read.
#pragma once

#include <string>
#include <vector>

#include "weather/MinuteWeather.h"

namespace tervalo::weather {

struct WeatherSummary {
    std::string site;                   // "Chicago Ohare Intl Ap, IL, USA"
    std::string year;                   // "1986", or "typical year" when the records mix years
    double horizontalIrradiation = 0.0; // global horizontal over the series, kWh/m2
    double planeIrradiation = 0.0;      // total in the plane over the series, kWh/m2
    double meanAirTemperature = 0.0;    // degC
    double meanColdWaterTemperature = 0.0;  // degC
    std::vector<std::string> warnings;  // one sentence each
};

// The plane faces the equator when its azimuth lies within 90 degrees of
// south (north of the equator) or of north (south of it). On such a plane
// the year's irradiation falls below the horizontal's only with a wrong
// tilt or azimuth (or a very steep plane), which earns a warning.
WeatherSummary summarizeWeather(const WeatherData& data, const SiteSeries& site, const PlaneOptions& options,
                                const PlaneSeries& plane);

// The same from the sums of a streamed series; `site` needs no per-step arrays.
WeatherSummary summarizeWeather(const WeatherData& data, const SiteSeries& site, const PlaneOptions& options,
                                const SeriesTotals& totals);

}  // namespace tervalo::weather
