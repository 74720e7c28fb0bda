#include "runner/WeatherOptions.h"

#include <cmath>

#include "runner/ReferenceYear.h"
#include "runner/Text.h"

namespace tervalo::runner {

namespace {

// A finite value within [low, high], or a message naming the option.
Status within(std::string_view option, double value, double low, double high, std::string_view meaning) {
    if (!std::isfinite(value) || value < low || value > high) {
        return Status::badInput(std::string(option) + " " + roundTrip(value) + ": must be " +
                                std::string(meaning));
    }
    return Status::success();
}

}  // namespace

Status resolveWeatherOptions(const WeatherOptions& options, double tilt, double azimuth,
                             weather::SiteOptions& site, weather::PlaneOptions& plane) {
    Site place;
    place.latitude = options.latitude.value_or(0.0);
    place.longitude = options.longitude.value_or(0.0);
    place.collectorTilt = tilt;
    place.collectorAzimuth = azimuth;
    Status status = checkSite(place, "--");
    if (status.ok() && options.timeZone) {
        status = within("--time-zone", *options.timeZone, -12.0, 14.0, "between -12 and 14 hours from UTC");
    }
    if (status.ok() && options.albedo) {
        status = within("--albedo", *options.albedo, 0.0, 1.0, "a ground reflectance between 0 and 1");
    }
    if (status.ok()) {
        status = within("--delta-t", options.deltaT, -1000.0, 1000.0, "a number of seconds between -1000 and 1000");
    }
    if (!status.ok()) {
        return status;
    }
    site = {};
    site.latitude = options.latitude;
    site.longitude = options.longitude;
    site.timeZone = options.timeZone;
    site.deltaT = options.deltaT;
    if (!weather::parseColdWater(options.coldWater, site.coldWater)) {
        return Status::badInput("--cold-water '" + options.coldWater +
                                "': expected correlation, ground or a temperature in degC such as 12.5");
    }
    plane = {};
    plane.tilt = tilt;
    plane.azimuth = azimuth;
    plane.albedo = options.albedo;
    if (!weather::parseSkyModel(options.sky, plane.sky)) {
        return Status::badInput("--sky '" + options.sky + "': expected isotropic, hdkr or perez");
    }
    return Status::success();
}

}  // namespace tervalo::runner
