#include "loads/ScaledReferenceDraw.h"

#include <array>
#include <cmath>
#include <numbers>

namespace tervalo::loads {

namespace {

constexpr double fullTurn = 2.0 * std::numbers::pi;
constexpr double midpoint = 0.5;                // samples are taken in the middle of their interval
constexpr double drawSeasonalAmplitude = 0.1;   // winter excess of the daily volume
constexpr double mostDrawDay = 15.0;            // days after new year of the largest volume, d
constexpr double drawBaseShare = 0.05;          // drawn evenly over the 24 h

struct DrawPeak {
    double hour;   // clock time of the peak, h
    double share;  // share of the day's volume, 0..1
    double width;  // standard deviation, h
};
constexpr DrawPeak drawPeaks[] = {
    {7.5, 0.35, 1.0},    // washing and showers before work
    {12.5, 0.15, 1.5},   // midday cooking and dishes
    {20.0, 0.45, 1.75},  // evening meals, dishes, baths and showers
};

double drawProfile(double hour) {
    double weight = drawBaseShare / hoursPerDay;
    for (const DrawPeak& peak : drawPeaks) {
        const double normalisation = peak.share / (peak.width * std::sqrt(fullTurn));
        for (double wrap : {-hoursPerDay, 0.0, hoursPerDay}) {
            const double x = (hour - peak.hour + wrap) / peak.width;
            weight += normalisation * std::exp(-midpoint * x * x);
        }
    }
    return weight;
}

}  // namespace

DrawFlowSeries scaledReferenceDrawFlow(const ScaledReferenceOptions& options) {
    std::array<double, stepsPerDay> rate{};
    double profileSum = 0.0;
    for (int m = 0; m < stepsPerDay; ++m) {
        const double hour = (m + midpoint) / minutesPerHour;
        rate[m] = drawProfile(hour);
        profileSum += rate[m];
    }
    for (double& r : rate) {
        r = (r / profileSum) * minutesPerHour;
    }

    DrawFlowSeries flow(static_cast<std::size_t>(stepsPerYear));
    const double meanVolume = options.occupants * options.litresPerPersonDay;
    for (int d = 0; d < daysPerYear; ++d) {
        const double t = d;
        const double season =
            std::cos(fullTurn * (((t + midpoint) - mostDrawDay) / static_cast<double>(daysPerYear)));
        const double volume = meanVolume * (1.0 + drawSeasonalAmplitude * season);
        double* day = flow.data() + static_cast<std::size_t>(d) * stepsPerDay;
        for (int m = 0; m < stepsPerDay; ++m) {
            day[m] = volume * rate[m];
        }
    }
    return flow;
}

}  // namespace tervalo::loads
