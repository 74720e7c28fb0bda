#include "weather/MinuteWeather.h"

#include <algorithm>
#include <cmath>

#include "weather/SpaFast.h"

namespace tervalo::weather {

namespace {

constexpr double hoursPerDay = 24.0;
constexpr double degreesPerRadian = 180.0 / 3.14159265358979323846;
constexpr double fullCircle = 360.0;
constexpr double minutesPerHour = 60.0;
constexpr double pascalsPerMillibar = 100.0;
constexpr double secondsPerHour = 3600.0;
constexpr double wattHoursPerKilowattHour = 1000.0;
// Haurwitz's clear sky: scale (W/m2) and the extinction term.
constexpr double haurwitzScale = 1098.0;
constexpr double haurwitzExtinction = 0.057;
constexpr int daysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

double shapeWeight(IrradianceShape shape, const SunVector& sun, double extraterrestrialNormal) {
    if (sun.up <= 0.0) {
        return 0.0;
    }
    if (shape == IrradianceShape::clearSky) {
        return haurwitzScale * sun.up * std::exp(-haurwitzExtinction / sun.up);
    }
    return extraterrestrialNormal * sun.up;
}

// Day of the year in a 365-day calendar; a leap day shares 1 March's number.
int dayOfYear(int month, int day) {
    return daysBeforeMonth[month - 1] + day;
}

}  // namespace

double SiteSeries::sunZenith(std::size_t step) const {
    return std::acos(std::clamp(sunUp[step], -1.0, 1.0)) * degreesPerRadian;
}

double SiteSeries::sunAzimuth(std::size_t step) const {
    const double azimuth = std::atan2(sunEast[step], sunNorth[step]) * degreesPerRadian;
    return azimuth < 0.0 ? azimuth + fullCircle : azimuth;
}

ReadStatus computeSiteSeries(const WeatherData& data, const SiteOptions& options, SiteSeries& series) {
    series = SiteSeries{};
    series.site = data.site;
    if (options.latitude) {
        series.site.latitude = *options.latitude;
    }
    if (options.longitude) {
        series.site.longitude = *options.longitude;
    }
    if (options.timeZone) {
        series.site.timeZone = *options.timeZone;
    }
    const std::size_t records = data.records.size();
    const int n = data.recordsPerHour;
    const int stepsPerRecord = stepsPerHour / n;

    double pressureSum = 0.0;
    double temperatureSum = 0.0;
    for (const WeatherRecord& r : data.records) {
        pressureSum += r.pressure;
        temperatureSum += r.dryBulb;
        series.typicalYear = series.typicalYear || r.year != data.records.front().year;
    }
    series.meanPressure = records > 0 ? pressureSum / static_cast<double>(records) / pascalsPerMillibar
                                      : standardPressure(series.site.elevation) / pascalsPerMillibar;
    series.meanAirTemperature = records > 0 ? temperatureSum / static_cast<double>(records) : 0.0;

    // Cold water.
    const MainsClimate climate = mainsClimate(data, series.site.latitude);
    const GroundTemperatures* ground = nullptr;
    switch (options.coldWater.source) {
        case ColdWaterSource::correlation:
            series.coldWaterSource = "correlation";
            break;
        case ColdWaterSource::ground:
            ground = groundAtMainsDepth(data);
            if (ground == nullptr) {
                ReadStatus status;
                status.ok = false;
                status.message = data.path + ": the file gives no ground temperatures for the cold water";
                return status;
            }
            series.coldWaterSource = "ground " + std::to_string(ground->depth).substr(0, 4) + " m";
            break;
        case ColdWaterSource::constant:
            series.coldWaterSource = "constant";
            break;
    }

    SpaObserver observer;
    observer.latitude = series.site.latitude;
    observer.longitude = series.site.longitude;
    observer.elevation = series.site.elevation;
    observer.pressure = series.meanPressure;
    observer.temperature = series.meanAirTemperature;
    observer.deltaT = options.deltaT;
    SunTrack track(observer);

    const std::size_t steps = records * static_cast<std::size_t>(stepsPerRecord);
    series.steps = steps;
    series.stepsPerRecord = static_cast<std::size_t>(stepsPerRecord);
    series.records.resize(records);
    for (std::vector<double>* v : {&series.sunEast, &series.sunNorth, &series.sunUp, &series.globalHorizontal,
                                   &series.diffuseHorizontal, &series.outdoorTemperature}) {
        v->resize(steps);
    }

    std::vector<double> weight(static_cast<std::size_t>(stepsPerRecord));
    const double interval = 1.0 / n;  // h
    for (std::size_t i = 0; i < records; ++i) {
        const WeatherRecord& r = data.records[i];
        const WeatherRecord& previous = data.records[i == 0 ? records - 1 : i - 1];
        const double dayStart = julianDay(r.year, r.month, r.day, 0.0);
        const double intervalStart = r.endHour - interval;
        const std::size_t first = i * static_cast<std::size_t>(stepsPerRecord);
        double coldWater = options.coldWater.constant;
        const int doy = dayOfYear(r.month, r.day);
        if (options.coldWater.source == ColdWaterSource::correlation) {
            coldWater = mainsTemperature(climate, doy);
        } else if (ground != nullptr) {
            coldWater = groundTemperature(ground->monthly, doy);
        }
        RecordValues& values = series.records[i];
        values.date = StepDate{static_cast<std::int16_t>(r.year), static_cast<std::int8_t>(r.month),
                               static_cast<std::int8_t>(r.day)};
        values.albedo = r.albedo;
        values.coldWaterTemperature = coldWater;
        double weightSum = 0.0;
        for (int j = 0; j < stepsPerRecord; ++j) {
            const std::size_t s = first + static_cast<std::size_t>(j);
            const double clock = intervalStart + (j + 0.5) / minutesPerHour;
            const double jd = dayStart + (clock - series.site.timeZone) / hoursPerDay;
            const SunVector sun = track.direction(jd);
            series.sunEast[s] = sun.east;
            series.sunNorth[s] = sun.north;
            series.sunUp[s] = sun.up;
            if (j == stepsPerRecord / 2) {
                values.extraterrestrialNormal = solarConstant / (sun.radiusVector * sun.radiusVector);
            }
            const double fraction = (j + 0.5) / stepsPerRecord;
            series.outdoorTemperature[s] = previous.dryBulb + (r.dryBulb - previous.dryBulb) * fraction;
            weight[static_cast<std::size_t>(j)] =
                shapeWeight(options.shape, sun, solarConstant / (sun.radiusVector * sun.radiusVector));
            weightSum += weight[static_cast<std::size_t>(j)];
        }
        if (n > 1) {
            for (int j = 0; j < stepsPerRecord; ++j) {
                series.globalHorizontal[first + static_cast<std::size_t>(j)] = r.globalHorizontal;
                series.diffuseHorizontal[first + static_cast<std::size_t>(j)] = r.diffuseHorizontal;
            }
        } else if (weightSum > 0.0) {
            const double scale = stepsPerRecord / weightSum;
            for (int j = 0; j < stepsPerRecord; ++j) {
                const double share = weight[static_cast<std::size_t>(j)] * scale;
                series.globalHorizontal[first + static_cast<std::size_t>(j)] = r.globalHorizontal * share;
                series.diffuseHorizontal[first + static_cast<std::size_t>(j)] = r.diffuseHorizontal * share;
            }
        } else if (r.globalHorizontal > 0.0) {
            series.dropped.hours += 1;
            series.dropped.energy += r.globalHorizontal * interval;
        }
    }
    return {};
}

PlaneIrradiance planeStep(const SiteSeries& series, std::size_t s, const PlaneOrientation& plane,
                          SkyModel sky, std::optional<double> albedo) {
    const RecordValues& record = series.record(s);
    SkyInput in;
    in.globalHorizontal = series.globalHorizontal[s];
    in.diffuseHorizontal = series.diffuseHorizontal[s];
    in.cosZenith = series.sunUp[s];
    // Only the Perez sky needs the angle, and only with the sun up.
    in.zenith = sky == SkyModel::perez && in.cosZenith > 0.0 ? series.sunZenith(s) : 90.0;
    in.cosIncidence = series.sunEast[s] * plane.normalEast + series.sunNorth[s] * plane.normalNorth +
                      series.sunUp[s] * plane.normalUp;
    in.extraterrestrialNormal = record.extraterrestrialNormal;
    in.albedo = albedo ? *albedo : (record.albedo >= 0.0 ? record.albedo : defaultAlbedo);
    return transpose(sky, in, plane);
}

void computePlaneSeries(const SiteSeries& series, const PlaneOptions& options, PlaneSeries& out) {
    const PlaneOrientation plane = planeOrientation(options.tilt, options.azimuth);
    out.irradianceTotal.resize(series.steps);
    out.irradianceDiffuse.resize(series.steps);
    out.incidenceAngle.resize(series.steps);
    out.beamNormal.resize(series.steps);
    for (std::size_t s = 0; s < series.steps; ++s) {
        const PlaneIrradiance p = planeStep(series, s, plane, options.sky, options.albedo);
        out.irradianceTotal[s] = p.total;
        out.irradianceDiffuse[s] = p.diffuse;
        out.incidenceAngle[s] = p.incidenceAngle;
        out.beamNormal[s] = p.beamNormal;
    }
}

double irradiation(const std::vector<double>& irradiance) {
    double sum = 0.0;
    for (double v : irradiance) {
        sum += v;
    }
    return sum * (stepSeconds / secondsPerHour) / wattHoursPerKilowattHour;
}

}  // namespace tervalo::weather
