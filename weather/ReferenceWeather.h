// The weather of the built-in reference year: 525,600 minutes of sun,
// clouds, outdoor air and mains water for one site, computed from
// closed-form models and a seeded cloud pattern, so every instance with the
// same options gives the same bits.
//
// Each minute is sampled at its midpoint, t = (minute + 1/2) 60 s after
// 1 January 00:00 local standard time; the year has 365 days and repeats.
//
//   sun          the sun position of weather/SolarPosition.h, with declination and
//                equation of time taken at each day's noon
//   clear sky    and clouds as in weather/ClearSky.h, with the cloud cover N
//                in 0..1 set every 3 h and blended between those times by
//                smoothstep s = x^2 (3 - 2x)
//   diffuse      D = G Erbs(k_t),  k_t = G / (1367 E0 cos(z))
//   plane        isotropic transposition with ground albedo 0.2
//   outdoor air  T = 12 - 9 cos(2 pi (t_d - 15) / 365) + a_d
//                    + A_d (1 - 0.6 N_d) cos(2 pi (h - 15) / 24)      [degC]
//                A_d = 5.5 - 1.5 cos(2 pi (t_d - 15) / 365) K, the half daily swing
//                under a clear sky, damped by the day's cloud cover N_d;
//                a_d the day's departure from the season, autoregressive with
//                standard deviation 2.5 K and day-to-day correlation 0.8,
//                centred over the year
//   cold water   T = 12.5 - 4.5 cos(2 pi (t_d - 45) / 365)            [degC]
// t_d is the time in days since new year, h the clock hour. The temperatures'
// slow terms are evaluated at 00:00 of every day and interpolated linearly
// across it.
//
// Cloud cover of day d: a first-order autoregressive normal variable z_d
// (day-to-day correlation 0.6) carried through the normal distribution
// function to u_d uniform in 0..1, then N_d = u_d^(1/m_d - 1), whose mean is
// the seasonal mean cover m_d = 0.70 + 0.10 cos(2 pi (t_d - 15) / 365): runs
// of dull days in winter, of bright ones in summer. Every 3 h the cover departs
// from N_d by up to +-0.25, uniformly. The random numbers come from a
// splitmix64 sequence of the seed: integer arithmetic, identical everywhere;
// the temperature departures a_d are drawn from it after all the clouds.
//
// The beam incidence angle is the geometric one, 0 to 180 degrees, while the
// sun is above the horizon (over 90 when the sun is behind the collector
// plane, whose beam is then zero); with the sun below the horizon it is
// 90 degrees, grazing, and all irradiance is zero.
#pragma once

#include <array>
#include <cstdint>

#include "core/Units.h"
#include "weather/SolarPosition.h"

namespace tervalo {

inline constexpr int referenceYearDays = 365;
inline constexpr long referenceYearMinutes = referenceYearDays * static_cast<long>(minutesPerDay);
inline constexpr int cloudKnotsPerDay = 8;  // one cloud cover every 3 h

// The cloud and climate constants of the reference year.
inline constexpr double meanCloudCover = 0.70;                 // annual mean cover, 0..1
inline constexpr double cloudCoverSeasonalAmplitude = 0.10;    // winter excess of the mean cover
inline constexpr double cloudDayCorrelation = 0.6;             // day-to-day correlation of the weather
inline constexpr double cloudIntraDaySpread = 0.25;            // largest 3-hourly departure from the day's cover
inline constexpr double meanOutdoorTemperature = 12.0;         // annual mean, degC
inline constexpr double outdoorAnnualAmplitude = 9.0;          // half of mid-July minus mid-January, K
inline constexpr double meanDailySwing = 5.5;                  // half the clear-sky daily range, year mean, K
inline constexpr double dailySwingSeasonalAmplitude = 1.5;     // summer excess of the half daily range, K
inline constexpr double dailySwingCloudDamping = 0.6;          // share of the daily range an overcast day loses
inline constexpr double outdoorAnomalyDeviation = 2.5;         // spread of the daily mean about the season, K
inline constexpr double outdoorAnomalyCorrelation = 0.8;       // day-to-day correlation of that departure
inline constexpr double warmestHour = 15.0;                    // clock hour of the daily maximum, h
inline constexpr double coldestDay = 15.0;                     // days after new year of the coldest air and most cloud, d
inline constexpr double meanColdWaterTemperature = 12.5;       // annual mean of the mains, degC
inline constexpr double coldWaterAmplitude = 4.5;              // half the annual range of the mains, K
inline constexpr double coldestWaterDay = 45.0;                // days after new year of the coldest mains, d
inline constexpr std::uint64_t defaultCloudSeed = 0x7E4A1D0C5EEDULL;  // any value gives another year

struct ReferenceWeatherOptions {
    Site site;                                   // location and collector orientation
    double groundAlbedo = defaultGroundAlbedo;   // reflectance of the ground before the collectors
    std::uint64_t cloudSeed = defaultCloudSeed;  // seed of the cloud pattern and the weather spells
};

// Everything the reference weather knows about one minute.
struct ReferenceWeather {
    double cosZenith = 0.0;             // cosine of the sun's zenith angle, negative at night
    double cloudCover = 0.0;            // fraction of the sky covered, 0..1
    double clearSkyGlobal = 0.0;        // horizontal global irradiance of a cloudless sky, W/m2
    HorizontalIrradiance horizontal;    // horizontal global and diffuse irradiance, W/m2
    PlaneIrradiance plane;              // irradiance in the collector plane, W/m2
    double incidenceAngle = 0.0;        // beam incidence angle on the collector, degrees
    double outdoorTemperature = 0.0;    // air around the collector field, degC
    double coldWaterTemperature = 0.0;  // mains water, degC
};

class ReferenceWeatherYear {
public:
    explicit ReferenceWeatherYear(const ReferenceWeatherOptions& options = {});

    // The weather of minute `minute` (0-based, minute 0 starts at 00:00 on
    // 1 January); minutes outside the year wrap around it.
    void weatherAt(long minute, ReferenceWeather& weather) const;

    const ReferenceWeatherOptions& options() const { return options_; }

private:
    // Values at 00:00 of each day, one more than the days so that the last
    // day interpolates towards the first of the next year.
    struct DayKnot {
        SunDailyCircle circle;                       // the sun's daily circle at the day's noon
        double cosMidnightHourAngle = 0.0;           // hour angle at 00:00, cosine
        double sinMidnightHourAngle = 0.0;           // hour angle at 00:00, sine
        double inverseExtraterrestrialNormal = 0.0;  // 1 / (1367 E0), m2/W
        double seasonalOutdoorTemperature = 0.0;     // daily mean outdoor air, degC
        double dailySwing = 0.0;                     // half the day's outdoor range, K
        double coldWaterTemperature = 0.0;           // mains water, degC
        double cloudCover = 0.0;                     // the day's cover about which the 3 h values scatter
    };
    // Values at each minute of the day, taken at the minute's midpoint.
    struct MinuteOfDay {
        double cosHourAngleOffset = 0.0;  // rotation since 00:00, cosine
        double sinHourAngleOffset = 0.0;  // rotation since 00:00, sine
        double dayFraction = 0.0;         // fraction of the day elapsed
        double dailyShape = 0.0;          // cos(2 pi (h - warmestHour) / 24)
        double cloudBlend = 0.0;          // smoothstep weight of the next cloud time
    };

    // The cloud cover every 3 h from 00:00 and the share of clear-sky global it passes.
    struct CloudKnot {
        double cover = 0.0;          // 0..1
        double transmittance = 0.0;  // k_c
    };

    ReferenceWeatherOptions options_;
    Direction collectorNormal_;
    std::array<DayKnot, referenceYearDays + 1> days_;
    std::array<MinuteOfDay, minutesPerDay> minutes_;
    std::array<CloudKnot, referenceYearDays * cloudKnotsPerDay + 1> clouds_;
};

}  // namespace tervalo
