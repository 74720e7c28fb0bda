#include "weather/WeatherSummary.h"

#include <cmath>
#include <cstdio>

namespace tervalo::weather {

namespace {

constexpr double quarterTurn = 90.0;  // degrees
constexpr double wattHoursPerKilowattHour = 1000.0;

double sum(const std::vector<double>& values) {
    double total = 0.0;
    for (double v : values) {
        total += v;
    }
    return total;
}

std::string format(const char* pattern, double a, double b = 0.0) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, pattern, a, b);
    return buffer;
}

}  // namespace

WeatherSummary summarizeWeather(const WeatherData& data, const SiteSeries& site, const PlaneOptions& options,
                                const PlaneSeries& plane) {
    SeriesTotals totals;
    totals.globalHorizontal = sum(site.globalHorizontal);
    totals.planeTotal = sum(plane.irradianceTotal);
    totals.outdoorTemperature = sum(site.outdoorTemperature);
    totals.steps = site.outdoorTemperature.size();
    for (const RecordValues& r : site.records) {
        totals.coldWaterTemperature += r.coldWaterTemperature;  // every record has as many steps
    }
    totals.records = site.records.size();
    return summarizeWeather(data, site, options, totals);
}

WeatherSummary summarizeWeather(const WeatherData& data, const SiteSeries& site, const PlaneOptions& options,
                                const SeriesTotals& totals) {
    WeatherSummary s;
    s.site = site.site.name;
    for (const std::string* part : {&site.site.region, &site.site.country}) {
        if (!part->empty() && *part != "-") {
            s.site += ", " + *part;
        }
    }
    s.year = site.typicalYear || data.records.empty() ? "typical year" : std::to_string(data.records.front().year);
    s.horizontalIrradiation = irradiationOfSum(totals.globalHorizontal);
    s.planeIrradiation = irradiationOfSum(totals.planeTotal);
    s.meanAirTemperature = totals.steps == 0 ? 0.0 : totals.outdoorTemperature / static_cast<double>(totals.steps);
    s.meanColdWaterTemperature =
        totals.records == 0 ? 0.0 : totals.coldWaterTemperature / static_cast<double>(totals.records);

    if (site.dropped.hours > 0) {
        const bool one = site.dropped.hours == 1;
        s.warnings.push_back(
            std::to_string(site.dropped.hours) +
            (one ? " hour of the file gives" : " hours of the file give") +
            format(" global irradiance while the sun stays below the horizon "
                   "(%.1f kWh/m2, shifted time stamps?); that energy is left out",
                   site.dropped.energy / wattHoursPerKilowattHour));
    }
    const FilledValues& f = data.filled;
    const int filled = f.dryBulb + f.globalHorizontal + f.diffuseHorizontal;
    if (filled > 0) {
        s.warnings.push_back(std::to_string(filled) +
                             (filled == 1 ? " missing value of dry bulb, global or diffuse irradiance was"
                                          : " missing values of dry bulb, global or diffuse irradiance were") +
                             " interpolated between their neighbours");
    }
    const double fromSouth = std::remainder(options.azimuth, 360.0);
    const bool facesEquator = site.site.latitude >= 0.0 ? std::fabs(fromSouth) < quarterTurn
                                                        : std::fabs(fromSouth) > quarterTurn;
    if (options.tilt > 0.0 && facesEquator && s.planeIrradiation < s.horizontalIrradiation) {
        s.warnings.push_back(format("the plane receives %.0f kWh/m2, less than the horizontal %.0f kWh/m2, "
                                    "although it faces the equator: check the tilt and the azimuth "
                                    "(degrees from south, west positive)",
                                    s.planeIrradiation, s.horizontalIrradiation));
    }
    return s;
}

}  // namespace tervalo::weather
