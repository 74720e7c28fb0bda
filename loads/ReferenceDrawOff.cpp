#include "loads/ReferenceDrawOff.h"

#include <cmath>

#include "core/Cycle.h"

namespace tervalo {

namespace {

constexpr double midpoint = 0.5;  // samples are taken in the middle of their interval

// Weight of the Gaussian draw peaks at clock hour `hour`, wrapped around midnight.
double drawProfile(double hour) {
    double weight = drawBaseShare / hoursPerDay;
    for (const DrawPeak& peak : referenceDrawPeaks) {
        const double normalisation = peak.share / (peak.width * std::sqrt(fullTurnRadians));
        for (double wrap : {-hoursPerDay, 0.0, hoursPerDay}) {
            const double x = (hour - peak.hour + wrap) / peak.width;
            weight += normalisation * std::exp(-midpoint * x * x);
        }
    }
    return weight;
}

}  // namespace

ReferenceDrawOff::ReferenceDrawOff(const ReferenceDrawOffOptions& options)
    : ReferenceDrawOff(options, options.buildingDwellingCount * options.dailyHotWaterPerDwelling) {}

ReferenceDrawOff ReferenceDrawOff::withMeanDailyVolume(double meanDailyVolume) {
    return ReferenceDrawOff({.buildingDwellingCount = 1.0, .dailyHotWaterPerDwelling = meanDailyVolume},
                            meanDailyVolume);
}

ReferenceDrawOff::ReferenceDrawOff(const ReferenceDrawOffOptions& options, double meanDailyVolume)
    : options_(options) {
    for (int d = 0; d < drawOffYearDays; ++d) {
        const double t = d;
        dayVolumes_[d] =
            meanDailyVolume *
            (1.0 + drawSeasonalAmplitude * cosineCycle(t + midpoint, largestDrawDay, daysPerYear));
    }

    double profileSum = 0.0;
    for (int m = 0; m < minutesPerDay; ++m) {
        const double minute = m + midpoint;
        const double hour = minute / minutesPerHour;
        minuteRates_[m] = drawProfile(hour);
        profileSum += minuteRates_[m];
    }
    // Normalised so that the minutes of a day draw exactly the day's volume.
    for (double& rate : minuteRates_) {
        rate = (rate / profileSum) * minutesPerHour;
    }
}

double ReferenceDrawOff::buildingDrawFlowAt(long minute) const {
    long s = minute % drawOffYearMinutes;
    if (s < 0) {
        s += drawOffYearMinutes;
    }
    const int d = static_cast<int>(s / minutesPerDay);
    const int m = static_cast<int>(s % minutesPerDay);
    return dayVolumes_[d] * minuteRates_[m];
}

}  // namespace tervalo
