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

ReadStatus SiteStepper::start(const WeatherData& data, const SiteOptions& options, SiteSeries& series) {
    data_ = &data;
    options_ = options;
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
    timeZone_ = series.site.timeZone;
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
    climate_ = mainsClimate(data, series.site.latitude);
    ground_ = nullptr;
    switch (options.coldWater.source) {
        case ColdWaterSource::correlation:
            series.coldWaterSource = "correlation";
            break;
        case ColdWaterSource::ground:
            ground_ = groundAtMainsDepth(data);
            if (ground_ == nullptr) {
                ReadStatus status;
                status.ok = false;
                status.message = data.path + ": the file gives no ground temperatures for the cold water "
                                 "(take the correlation or a constant temperature instead)";
                return status;
            }
            series.coldWaterSource = "ground " + std::to_string(ground_->depth).substr(0, 4) + " m";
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
    track_.emplace(observer);

    series.steps = records * static_cast<std::size_t>(stepsPerRecord);
    series.stepsPerRecord = static_cast<std::size_t>(stepsPerRecord);
    series.records.resize(records);
    for (std::size_t i = 0; i < records; ++i) {
        const WeatherRecord& r = data.records[i];
        double coldWater = options.coldWater.constant;
        const int doy = dayOfYear(r.month, r.day);
        if (options.coldWater.source == ColdWaterSource::correlation) {
            coldWater = mainsTemperature(climate_, doy);
        } else if (ground_ != nullptr) {
            coldWater = groundTemperature(ground_->monthly, doy);
        }
        RecordValues& values = series.records[i];
        values.date = StepDate{static_cast<std::int16_t>(r.year), static_cast<std::int8_t>(r.month),
                               static_cast<std::int8_t>(r.day)};
        values.albedo = r.albedo;
        values.coldWaterTemperature = coldWater;
    }
    return {};
}

void SiteStepper::record(std::size_t i, RecordSteps& steps, RecordValues& values, DroppedIrradiance& dropped) {
    const WeatherData& data = *data_;
    const std::size_t records = data.records.size();
    const int n = data.recordsPerHour;
    const int stepsPerRecord = stepsPerHour / n;
    const double interval = 1.0 / n;  // h
    const WeatherRecord& r = data.records[i];
    const WeatherRecord& previous = data.records[i == 0 ? records - 1 : i - 1];
    const double dayStart = julianDay(r.year, r.month, r.day, 0.0);
    const double intervalStart = r.endHour - interval;
    steps.count = static_cast<std::size_t>(stepsPerRecord);
    double weightSum = 0.0;
    for (int j = 0; j < stepsPerRecord; ++j) {
        const std::size_t s = static_cast<std::size_t>(j);
        const double clock = intervalStart + (j + 0.5) / minutesPerHour;
        const double jd = dayStart + (clock - timeZone_) / hoursPerDay;
        const SunVector sun = track_->direction(jd);
        steps.sunEast[s] = sun.east;
        steps.sunNorth[s] = sun.north;
        steps.sunUp[s] = sun.up;
        if (j == stepsPerRecord / 2) {
            values.extraterrestrialNormal = solarConstant / (sun.radiusVector * sun.radiusVector);
        }
        const double fraction = (j + 0.5) / stepsPerRecord;
        steps.outdoorTemperature[s] = previous.dryBulb + (r.dryBulb - previous.dryBulb) * fraction;
        weight_[s] = shapeWeight(options_.shape, sun, solarConstant / (sun.radiusVector * sun.radiusVector));
        weightSum += weight_[s];
    }
    if (n > 1) {
        for (std::size_t s = 0; s < steps.count; ++s) {
            steps.globalHorizontal[s] = r.globalHorizontal;
            steps.diffuseHorizontal[s] = r.diffuseHorizontal;
        }
    } else if (weightSum > 0.0) {
        const double scale = stepsPerRecord / weightSum;
        for (std::size_t s = 0; s < steps.count; ++s) {
            const double share = weight_[s] * scale;
            steps.globalHorizontal[s] = r.globalHorizontal * share;
            steps.diffuseHorizontal[s] = r.diffuseHorizontal * share;
        }
    } else {
        for (std::size_t s = 0; s < steps.count; ++s) {
            steps.globalHorizontal[s] = 0.0;
            steps.diffuseHorizontal[s] = 0.0;
        }
        if (r.globalHorizontal > 0.0) {
            dropped.hours += 1;
            dropped.energy += r.globalHorizontal * interval;
        }
    }
}

ReadStatus computeSiteSeries(const WeatherData& data, const SiteOptions& options, SiteSeries& series) {
    SiteStepper stepper;
    ReadStatus status = stepper.start(data, options, series);
    if (!status.ok) {
        return status;
    }
    for (std::vector<double>* v : {&series.sunEast, &series.sunNorth, &series.sunUp, &series.globalHorizontal,
                                   &series.diffuseHorizontal, &series.outdoorTemperature}) {
        v->resize(series.steps);
    }
    RecordSteps steps;
    for (std::size_t i = 0; i < series.records.size(); ++i) {
        stepper.record(i, steps, series.records[i], series.dropped);
        const std::size_t first = i * series.stepsPerRecord;
        for (std::size_t s = 0; s < steps.count; ++s) {
            series.sunEast[first + s] = steps.sunEast[s];
            series.sunNorth[first + s] = steps.sunNorth[s];
            series.sunUp[first + s] = steps.sunUp[s];
            series.globalHorizontal[first + s] = steps.globalHorizontal[s];
            series.diffuseHorizontal[first + s] = steps.diffuseHorizontal[s];
            series.outdoorTemperature[first + s] = steps.outdoorTemperature[s];
        }
    }
    return status;
}

namespace {

PlaneIrradiance planeStepOf(double east, double north, double up, double global, double diffuse,
                            const RecordValues& record, const PlaneOrientation& plane, SkyModel sky,
                            std::optional<double> albedo) {
    SkyInput in;
    in.globalHorizontal = global;
    in.diffuseHorizontal = diffuse;
    in.cosZenith = up;
    // Only the Perez sky needs the angle, and only with the sun up.
    in.zenith = sky == SkyModel::perez && in.cosZenith > 0.0
                    ? std::acos(std::clamp(up, -1.0, 1.0)) * degreesPerRadian
                    : 90.0;
    in.cosIncidence = east * plane.normalEast + north * plane.normalNorth + up * plane.normalUp;
    in.extraterrestrialNormal = record.extraterrestrialNormal;
    in.albedo = albedo ? *albedo : (record.albedo >= 0.0 ? record.albedo : defaultAlbedo);
    return transpose(sky, in, plane);
}

}  // namespace

PlaneIrradiance planeStep(const SiteSeries& series, std::size_t s, const PlaneOrientation& plane,
                          SkyModel sky, std::optional<double> albedo) {
    return planeStepOf(series.sunEast[s], series.sunNorth[s], series.sunUp[s], series.globalHorizontal[s],
                       series.diffuseHorizontal[s], series.record(s), plane, sky, albedo);
}

PlaneIrradiance planeStep(const RecordSteps& steps, std::size_t s, const RecordValues& record,
                          const PlaneOrientation& plane, SkyModel sky, std::optional<double> albedo) {
    return planeStepOf(steps.sunEast[s], steps.sunNorth[s], steps.sunUp[s], steps.globalHorizontal[s],
                       steps.diffuseHorizontal[s], record, plane, sky, albedo);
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

double irradiationOfSum(double sum) { return sum * (stepSeconds / secondsPerHour) / wattHoursPerKilowattHour; }

double irradiation(const std::vector<double>& irradiance) {
    double sum = 0.0;
    for (double v : irradiance) {
        sum += v;
    }
    return irradiationOfSum(sum);
}

}  // namespace tervalo::weather
