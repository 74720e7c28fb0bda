#include "loads/TappingCycle.h"

#include <algorithm>
#include <cmath>

#include "loads/Random.h"

namespace tervalo::loads {

namespace {

constexpr int at(int hour, int minute) { return hour * 60 + minute; }

// Annex III, Table 1 of Regulation (EU) No 814/2013. Rows without a peak
// temperature carry Tm as the useful temperature.
//   small: washing hands and the like, 25 degC; cleaning: 40 degC;
//   floor cleaning and baths: counted from 10 degC, peak 40 degC;
//   dish washing: counted from 10 degC, peak 55 degC; showers: 40 degC.
constexpr Tapping profileM[] = {
    {at(7, 0), 0.105, 3, 25, 25},   {at(7, 5), 1.400, 6, 40, 40},   {at(7, 30), 0.105, 3, 25, 25},
    {at(8, 1), 0.105, 3, 25, 25},   {at(8, 15), 0.105, 3, 25, 25},  {at(8, 30), 0.105, 3, 25, 25},
    {at(8, 45), 0.105, 3, 25, 25},  {at(9, 0), 0.105, 3, 25, 25},   {at(9, 30), 0.105, 3, 25, 25},
    {at(10, 30), 0.105, 3, 10, 40}, {at(11, 30), 0.105, 3, 25, 25}, {at(11, 45), 0.105, 3, 25, 25},
    {at(12, 45), 0.315, 4, 10, 55}, {at(14, 30), 0.105, 3, 25, 25}, {at(15, 30), 0.105, 3, 25, 25},
    {at(16, 30), 0.105, 3, 25, 25}, {at(18, 0), 0.105, 3, 25, 25},  {at(18, 15), 0.105, 3, 40, 40},
    {at(18, 30), 0.105, 3, 40, 40}, {at(19, 0), 0.105, 3, 25, 25},  {at(20, 30), 0.735, 4, 10, 55},
    {at(21, 15), 0.105, 3, 25, 25}, {at(21, 30), 1.400, 6, 40, 40},
};

constexpr Tapping profileL[] = {
    {at(7, 0), 0.105, 3, 25, 25},   {at(7, 5), 1.400, 6, 40, 40},   {at(7, 30), 0.105, 3, 25, 25},
    {at(7, 45), 0.105, 3, 25, 25},  {at(8, 5), 3.605, 10, 10, 40},  {at(8, 25), 0.105, 3, 25, 25},
    {at(8, 30), 0.105, 3, 25, 25},  {at(8, 45), 0.105, 3, 25, 25},  {at(9, 0), 0.105, 3, 25, 25},
    {at(9, 30), 0.105, 3, 25, 25},  {at(10, 30), 0.105, 3, 10, 40}, {at(11, 30), 0.105, 3, 25, 25},
    {at(11, 45), 0.105, 3, 25, 25}, {at(12, 45), 0.315, 4, 10, 55}, {at(14, 30), 0.105, 3, 25, 25},
    {at(15, 30), 0.105, 3, 25, 25}, {at(16, 30), 0.105, 3, 25, 25}, {at(18, 0), 0.105, 3, 25, 25},
    {at(18, 15), 0.105, 3, 40, 40}, {at(18, 30), 0.105, 3, 40, 40}, {at(19, 0), 0.105, 3, 25, 25},
    {at(20, 30), 0.735, 4, 10, 55}, {at(21, 0), 3.605, 10, 10, 40}, {at(21, 30), 0.105, 3, 25, 25},
};

constexpr Tapping profileXL[] = {
    {at(7, 0), 0.105, 3, 25, 25},   {at(7, 15), 1.820, 6, 40, 40},  {at(7, 26), 0.105, 3, 25, 25},
    {at(7, 45), 4.420, 10, 10, 40}, {at(8, 1), 0.105, 3, 25, 25},   {at(8, 15), 0.105, 3, 25, 25},
    {at(8, 30), 0.105, 3, 25, 25},  {at(8, 45), 0.105, 3, 25, 25},  {at(9, 0), 0.105, 3, 25, 25},
    {at(9, 30), 0.105, 3, 25, 25},  {at(10, 0), 0.105, 3, 25, 25},  {at(10, 30), 0.105, 3, 10, 40},
    {at(11, 0), 0.105, 3, 25, 25},  {at(11, 30), 0.105, 3, 25, 25}, {at(11, 45), 0.105, 3, 25, 25},
    {at(12, 45), 0.735, 4, 10, 55}, {at(14, 30), 0.105, 3, 25, 25}, {at(15, 0), 0.105, 3, 25, 25},
    {at(15, 30), 0.105, 3, 25, 25}, {at(16, 0), 0.105, 3, 25, 25},  {at(16, 30), 0.105, 3, 25, 25},
    {at(17, 0), 0.105, 3, 25, 25},  {at(18, 0), 0.105, 3, 25, 25},  {at(18, 15), 0.105, 3, 40, 40},
    {at(18, 30), 0.105, 3, 40, 40}, {at(19, 0), 0.105, 3, 25, 25},  {at(20, 30), 0.735, 4, 10, 55},
    {at(20, 46), 4.420, 10, 10, 40}, {at(21, 15), 0.105, 3, 25, 25}, {at(21, 30), 4.420, 10, 10, 40},
};

constexpr Tapping profileXXL[] = {
    {at(7, 0), 0.105, 3, 25, 25},   {at(7, 15), 1.820, 6, 40, 40},  {at(7, 26), 0.105, 3, 25, 25},
    {at(7, 45), 6.240, 16, 10, 40}, {at(8, 1), 0.105, 3, 25, 25},   {at(8, 15), 0.105, 3, 25, 25},
    {at(8, 30), 0.105, 3, 25, 25},  {at(8, 45), 0.105, 3, 25, 25},  {at(9, 0), 0.105, 3, 25, 25},
    {at(9, 30), 0.105, 3, 25, 25},  {at(10, 0), 0.105, 3, 25, 25},  {at(10, 30), 0.105, 3, 10, 40},
    {at(11, 0), 0.105, 3, 25, 25},  {at(11, 30), 0.105, 3, 25, 25}, {at(11, 45), 0.105, 3, 25, 25},
    {at(12, 45), 0.735, 4, 10, 55}, {at(14, 30), 0.105, 3, 25, 25}, {at(15, 0), 0.105, 3, 25, 25},
    {at(15, 30), 0.105, 3, 25, 25}, {at(16, 0), 0.105, 3, 25, 25},  {at(16, 30), 0.105, 3, 25, 25},
    {at(17, 0), 0.105, 3, 25, 25},  {at(18, 0), 0.105, 3, 25, 25},  {at(18, 15), 0.105, 3, 40, 40},
    {at(18, 30), 0.105, 3, 40, 40}, {at(19, 0), 0.105, 3, 25, 25},  {at(20, 30), 0.735, 4, 10, 55},
    {at(20, 46), 6.240, 16, 10, 40}, {at(21, 15), 0.105, 3, 25, 25}, {at(21, 30), 6.240, 16, 10, 40},
};

constexpr double secondsPerDay = stepSeconds * stepsPerDay;
constexpr double secondsPerYear = secondsPerDay * daysPerYear;
constexpr double secondsPerMinute = 60.0;

// Adds `litres` drawn evenly from `start` for `duration` seconds (start within
// the year) to the steps it overlaps, wrapping at the year's end.
void spreadOverSteps(double start, double duration, double litres, std::span<double> flow) {
    const double litresPerSecond = litres / duration;
    double t = start;
    double left = duration;
    while (left > 0.0) {
        long step = static_cast<long>(t / stepSeconds);
        if (step >= stepsPerYear) {
            step -= stepsPerYear;
            t -= secondsPerYear;
        }
        const double stepEnd = (step + 1) * stepSeconds;
        const double overlap = std::fmin(left, stepEnd - t);
        const double drawn = overlap < left ? litresPerSecond * overlap : litres;
        flow[static_cast<std::size_t>(step)] += drawn * litresPerStepToLitresPerHour;
        litres -= drawn;
        left -= overlap;
        t = stepEnd;
    }
}

}  // namespace

std::span<const Tapping> tappingCycle(TappingProfile profile) {
    switch (profile) {
        case TappingProfile::M: return profileM;
        case TappingProfile::L: return profileL;
        case TappingProfile::XL: return profileXL;
        case TappingProfile::XXL: return profileXXL;
    }
    return {};
}

std::string_view tappingProfileName(TappingProfile profile) {
    switch (profile) {
        case TappingProfile::M: return "M";
        case TappingProfile::L: return "L";
        case TappingProfile::XL: return "XL";
        case TappingProfile::XXL: return "XXL";
    }
    return {};
}

double tappingCycleEnergy(TappingProfile profile) {
    double sum = 0.0;
    for (const Tapping& tapping : tappingCycle(profile)) {
        sum += tapping.energy;
    }
    return sum;
}

TappingSchedule::TappingSchedule(const TappingOptions& options)
    : options_(options), cycle_(tappingCycle(options.profile)) {
    const long dwellings = std::lround(options.dwellings);
    const long maximumShift = std::lround(options.maximumShift);
    shiftedStarts_.reserve(static_cast<std::size_t>(dwellings) * cycle_.size());
    for (long dwelling = 0; dwelling < dwellings; ++dwelling) {
        RandomStream random(options.seed, static_cast<std::uint64_t>(dwelling));
        for (const Tapping& tapping : cycle_) {
            const long shift = random.uniformInteger(-maximumShift, maximumShift);
            // Within 0..24 h, so that the yearly wrap below stays one day wide.
            double start = tapping.startMinute * secondsPerMinute + static_cast<double>(shift);
            if (start < 0.0) {
                start += secondsPerDay;
            }
            shiftedStarts_.push_back(start);
        }
    }
}

void TappingSchedule::addDay(int day, std::span<const double> coldWaterOfDay,
                             std::span<double> flow) const {
    const bool coldPerStep = coldWaterOfDay.size() >= static_cast<std::size_t>(stepsPerDay);
    const long firstStepOfDay = static_cast<long>(day) * stepsPerDay;
    const double dayStart = day * secondsPerDay;
    for (std::size_t k = 0; k < shiftedStarts_.size(); ++k) {
        const Tapping& tapping = cycle_[k % cycle_.size()];
        double start = dayStart + shiftedStarts_[k];
        if (start >= secondsPerYear) {
            start -= secondsPerYear;
        }
        // The cold water of the step the tapping starts in; a shift beyond
        // the day takes the day's last step.
        const long startStep = static_cast<long>(start / stepSeconds) - firstStepOfDay;
        const double cold =
            coldPerStep ? coldWaterOfDay[static_cast<std::size_t>(
                              std::clamp(startStep, 0L, static_cast<long>(stepsPerDay) - 1))]
                        : coldWaterOfDay.front();
        const double rise = options_.tapSetpointTemperature - cold;
        if (!(rise > 0.0)) {
            continue;
        }
        const double litres = (tapping.energy * joulesPerKilowattHour) / (options_.heatCapacity * rise);
        const double duration = (litres / tapping.flowRate) * secondsPerMinute;
        spreadOverSteps(start, duration, litres, flow);
    }
}

DrawFlowSeries tappingDrawFlow(const TappingOptions& options,
                               std::span<const double> coldWaterTemperature) {
    DrawFlowSeries flow(static_cast<std::size_t>(stepsPerYear), 0.0);
    const TappingSchedule schedule(options);
    const bool coldPerStep = coldWaterTemperature.size() >= static_cast<std::size_t>(stepsPerYear);
    for (int day = 0; day < daysPerYear; ++day) {
        const std::span<const double> cold =
            coldPerStep ? coldWaterTemperature.subspan(static_cast<std::size_t>(day) * stepsPerDay,
                                                       stepsPerDay)
                        : coldWaterTemperature.first(1);
        schedule.addDay(day, cold, flow);
    }
    return flow;
}

}  // namespace tervalo::loads
