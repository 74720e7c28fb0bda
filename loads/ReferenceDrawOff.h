// The hot-water draw-off of the built-in reference year: the building's
// flow for each of the 525,600 minutes of a 365-day year, sampled at the
// minute's midpoint and repeating after the year. The one home of its peak
// table and daily shape: the reference source of loads/ScaledReferenceDraw.h
// samples it for the building actually simulated.
//
//   day volume   V_day = V_mean (1 + 0.1 cos(2 pi (t_d + 1/2 - 15) / 365)),
//                taken at the day's noon, so that the year draws V_mean 365;
//                V_mean = dwellings 112.5 l by default (100 people at 45 l)
//   daily shape  5 % evenly over 24 h and Gaussian peaks at 07:30 (35 %,
//                sigma 1 h), 12:30 (15 %, sigma 1.5 h) and 20:00 (45 %,
//                sigma 1.75 h), wrapped around midnight, normalised so that
//                the minutes of a day draw exactly the day's volume
//   flow         V_day * shape(minute)                                  [l/h]
// t_d is the day of the year, 0 for 1 January.
#pragma once

#include <array>

#include "core/Units.h"

namespace tervalo {

inline constexpr int drawOffYearDays = 365;
inline constexpr long drawOffYearMinutes = drawOffYearDays * static_cast<long>(minutesPerDay);
inline constexpr double drawSeasonalAmplitude = 0.1;              // winter excess of the daily hot-water volume
inline constexpr double largestDrawDay = 15.0;                    // days after new year of the largest daily volume, d
inline constexpr double defaultDailyHotWaterPerDwelling = 112.5;  // l/day: 2.5 person-equivalents at 45 l
inline constexpr double defaultBuildingDwellingCount = 40.0;      // dwellings whose draw-off is summed

// A draw-off peak of the daily profile: a Gaussian in clock hours.
struct DrawPeak {
    double hour;   // clock time of the peak, h
    double share;  // share of the day's volume, 0..1
    double width;  // standard deviation, h
};
inline constexpr double drawBaseShare = 0.05;  // drawn evenly over the 24 h
inline constexpr DrawPeak referenceDrawPeaks[] = {
    {7.5, 0.35, 1.0},    // washing and showers before work
    {12.5, 0.15, 1.5},   // midday cooking and dishes
    {20.0, 0.45, 1.75},  // evening meals, dishes, baths and showers
};

struct ReferenceDrawOffOptions {
    double buildingDwellingCount = defaultBuildingDwellingCount;        // dwellings whose draw-off is summed
    double dailyHotWaterPerDwelling = defaultDailyHotWaterPerDwelling;  // year-mean hot water drawn, l/day
};

class ReferenceDrawOff {
public:
    explicit ReferenceDrawOff(const ReferenceDrawOffOptions& options = {});

    // The same year for a building whose days draw `meanDailyVolume` litres
    // on the year's mean, whatever the dwellings and people that make it up.
    static ReferenceDrawOff withMeanDailyVolume(double meanDailyVolume);

    // The building's draw-off in minute `minute` (0-based, minute 0 starts
    // at 00:00 on 1 January), l/h; minutes outside the year wrap around it.
    double buildingDrawFlowAt(long minute) const;

    const ReferenceDrawOffOptions& options() const { return options_; }

private:
    ReferenceDrawOff(const ReferenceDrawOffOptions& options, double meanDailyVolume);

    ReferenceDrawOffOptions options_;
    std::array<double, drawOffYearDays> dayVolumes_{};  // the building's hot water of each day, l
    std::array<double, minutesPerDay> minuteRates_{};  // share of the day's volume per hour in each minute, 1/h
};

}  // namespace tervalo
