#include "weather/ReferenceWeather.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/Cycle.h"
#include "weather/ClearSky.h"

namespace tervalo {

namespace {

constexpr double degreesPerMinuteOfTime = degreesPerHourOfSolarTime / minutesPerHour;
constexpr double midpoint = 0.5;  // samples are taken in the middle of their interval
constexpr int minutesPerCloudKnot = minutesPerDay / cloudKnotsPerDay;

// splitmix64: a 64-bit counter scrambled by two multiply-xorshift rounds.
// Only integer arithmetic, so the stream is the same on every platform.
class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        state_ += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // Uniform in [0, 1): the top 53 bits as the mantissa, exactly.
    double uniform() {
        constexpr int mantissaBits = 53;
        constexpr double unitOfLastPlace = 1.0 / 9007199254740992.0;  // 2^-53
        return static_cast<double>(next() >> (64 - mantissaBits)) * unitOfLastPlace;
    }

    // Approximately standard normal: the sum of twelve uniforms has mean 6
    // and variance 1 (Irwin-Hall), and is bounded by +-6.
    double normal() {
        constexpr int summands = 12;
        constexpr double mean = 6.0;
        double sum = 0.0;
        for (int i = 0; i < summands; ++i) {
            sum += uniform();
        }
        return sum - mean;
    }

private:
    std::uint64_t state_;
};

// Standard normal distribution function.
double normalDistribution(double z) { return midpoint * std::erfc(-z / std::numbers::sqrt2); }

double lerp(double a, double b, double fraction) { return a + (b - a) * fraction; }

// Mean cloud cover of the season, larger in winter.
double seasonalCloudCover(double daysSinceNewYear) {
    return meanCloudCover +
           cloudCoverSeasonalAmplitude * cosineCycle(daysSinceNewYear, coldestDay, daysPerYear);
}

}  // namespace

ReferenceWeatherYear::ReferenceWeatherYear(const ReferenceWeatherOptions& options) : options_(options) {
    const Site& site = options_.site;
    collectorNormal_ = planeNormal(site.collectorTilt, site.collectorAzimuth);

    // Cloud cover: the day's cover from an autoregressive weather sequence
    // with the season's distribution, then the 3-hourly scatter about it.
    SplitMix64 random(options_.cloudSeed);
    const double cloudInnovation = std::sqrt(1.0 - cloudDayCorrelation * cloudDayCorrelation);
    double weather = random.normal();
    for (int d = 0; d < referenceYearDays; ++d) {
        if (d > 0) {
            weather = cloudDayCorrelation * weather + cloudInnovation * random.normal();
        }
        const double meanCover = seasonalCloudCover(d + midpoint);
        const double dayCover = std::pow(normalDistribution(weather), 1.0 / meanCover - 1.0);
        days_[d].cloudCover = dayCover;
        for (int j = 0; j < cloudKnotsPerDay; ++j) {
            const double scatter = cloudIntraDaySpread * (2.0 * random.uniform() - 1.0);
            CloudKnot& knot = clouds_[d * cloudKnotsPerDay + j];
            knot.cover = std::clamp(dayCover + scatter, 0.0, 1.0);
            knot.transmittance = cloudTransmittance(knot.cover);
        }
    }
    clouds_.back() = clouds_.front();

    // The outdoor air's departure from the season: spells of mild and cold weather.
    double anomalies[referenceYearDays];
    const double anomalyInnovation =
        std::sqrt(1.0 - outdoorAnomalyCorrelation * outdoorAnomalyCorrelation);
    anomalies[0] = outdoorAnomalyDeviation * random.normal();
    for (int d = 1; d < referenceYearDays; ++d) {
        anomalies[d] = outdoorAnomalyCorrelation * anomalies[d - 1] +
                       anomalyInnovation * (outdoorAnomalyDeviation * random.normal());
    }
    // Centred, so that the year keeps the climate's mean temperature.
    double anomalySum = 0.0;
    for (double anomaly : anomalies) {
        anomalySum += anomaly;
    }
    for (double& anomaly : anomalies) {
        anomaly -= anomalySum / referenceYearDays;
    }

    for (int d = 0; d <= referenceYearDays; ++d) {
        const int dayOfYear = d % referenceYearDays;  // the extra knot is next year's 1 January
        const double t = dayOfYear;
        DayKnot& day = days_[d];
        SolarDay solarDay;
        computeSolarDay(t + midpoint, solarDay);
        computeSunDailyCircle(site.latitude, solarDay.declination, day.circle);
        const double midnightHourAngle =
            hourAngle(site, solarDay.equationOfTime, 0.0) * degreesToRadians;
        day.cosMidnightHourAngle = std::cos(midnightHourAngle);
        day.sinMidnightHourAngle = std::sin(midnightHourAngle);
        day.inverseExtraterrestrialNormal = 1.0 / solarDay.extraterrestrialNormal;

        day.cloudCover = days_[dayOfYear].cloudCover;
        const double winter = cosineCycle(t, coldestDay, daysPerYear);
        day.seasonalOutdoorTemperature =
            (meanOutdoorTemperature - outdoorAnnualAmplitude * winter) + anomalies[dayOfYear];
        day.dailySwing = (meanDailySwing - dailySwingSeasonalAmplitude * winter) *
                         (1.0 - dailySwingCloudDamping * day.cloudCover);
        day.coldWaterTemperature =
            meanColdWaterTemperature - coldWaterAmplitude * cosineCycle(t, coldestWaterDay, daysPerYear);
    }

    for (int m = 0; m < minutesPerDay; ++m) {
        const double minute = m + midpoint;
        const double hour = minute / minutesPerHour;
        MinuteOfDay& entry = minutes_[m];
        const double offset = (degreesPerMinuteOfTime * minute) * degreesToRadians;
        entry.cosHourAngleOffset = std::cos(offset);
        entry.sinHourAngleOffset = std::sin(offset);
        entry.dayFraction = minute / minutesPerDay;
        entry.dailyShape = cosineCycle(hour, warmestHour, hoursPerDay);
        const double x = (m % minutesPerCloudKnot + midpoint) / minutesPerCloudKnot;
        entry.cloudBlend = x * x * (3.0 - 2.0 * x);
    }
}

void ReferenceWeatherYear::weatherAt(long minute, ReferenceWeather& weather) const {
    long s = minute % referenceYearMinutes;
    if (s < 0) {
        s += referenceYearMinutes;
    }
    const int d = static_cast<int>(s / minutesPerDay);
    const int m = static_cast<int>(s % minutesPerDay);
    const DayKnot& day = days_[d];
    const DayKnot& nextDay = days_[d + 1];
    const MinuteOfDay& minuteOfDay = minutes_[m];

    // Hour angle of 00:00 turned on by the minute's offset.
    const double cosW = day.cosMidnightHourAngle * minuteOfDay.cosHourAngleOffset -
                        day.sinMidnightHourAngle * minuteOfDay.sinHourAngleOffset;
    const double sinW = day.sinMidnightHourAngle * minuteOfDay.cosHourAngleOffset +
                        day.cosMidnightHourAngle * minuteOfDay.sinHourAngleOffset;
    const Direction sun = sunDirectionOnCircle(day.circle, cosW, sinW);
    weather.cosZenith = sun.up;

    const int q = d * cloudKnotsPerDay + m / minutesPerCloudKnot;
    const CloudKnot& knot = clouds_[q];
    const CloudKnot& nextKnot = clouds_[q + 1];
    weather.cloudCover = lerp(knot.cover, nextKnot.cover, minuteOfDay.cloudBlend);
    const double transmittance =
        lerp(knot.transmittance, nextKnot.transmittance, minuteOfDay.cloudBlend);

    // G / cos(z) of the clear sky carries over to the clearness index and the
    // beam normal irradiance without dividing by cos(z) again.
    weather.clearSkyGlobal = 0.0;
    weather.horizontal = HorizontalIrradiance{};
    double beamNormal = 0.0;
    if (sun.up > 0.0) {
        const double clearPerCosZenith = clearSkyGlobalPerCosZenith(sun.up);
        const double globalPerCosZenith = transmittance * clearPerCosZenith;
        const double diffuseFraction =
            erbsDiffuseFraction(globalPerCosZenith * day.inverseExtraterrestrialNormal);
        weather.clearSkyGlobal = clearPerCosZenith * sun.up;
        weather.horizontal.global = globalPerCosZenith * sun.up;
        weather.horizontal.diffuse = weather.horizontal.global * diffuseFraction;
        beamNormal = std::min(globalPerCosZenith * (1.0 - diffuseFraction), maximumBeamNormal);
    }
    const double cosTheta = cosIncidence(sun, collectorNormal_);
    transposeBeamNormal(beamNormal, weather.horizontal, cosTheta, collectorNormal_.up,
                        options_.groundAlbedo, weather.plane);
    // With the sun below the horizon no beam reaches the plane from any
    // direction: the angle is reported as grazing.
    constexpr double grazing = 90.0;  // degrees
    weather.incidenceAngle = sun.up > 0.0 ? angleFromCosine(cosTheta) : grazing;

    const double f = minuteOfDay.dayFraction;
    weather.outdoorTemperature =
        lerp(day.seasonalOutdoorTemperature, nextDay.seasonalOutdoorTemperature, f) +
        lerp(day.dailySwing, nextDay.dailySwing, f) * minuteOfDay.dailyShape;
    weather.coldWaterTemperature = lerp(day.coldWaterTemperature, nextDay.coldWaterTemperature, f);
}

}  // namespace tervalo
