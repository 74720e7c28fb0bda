#include "runner/Summary.h"

#include <algorithm>
#include <cmath>

#include "runner/Calendar.h"

namespace tervalo::runner {

namespace {

std::optional<double> ratio(double numerator, double denominator) {
    if (denominator == 0.0) {
        return std::nullopt;
    }
    const double value = numerator / denominator;
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

}  // namespace

Indicators computeIndicators(const MeterArray& energies, double collectorArea) {
    const double solar = energies[Channel::tankSolarEnergyTotal];
    const double backup = energies[Channel::tankBackupEnergyTotal];
    const double tankInput = solar + backup;
    Indicators indicators;
    indicators.solarFraction = ratio(solar, tankInput);
    indicators.tapComfort = ratio(energies[Channel::tapDeliveredEnergyTotal], energies[Channel::tapDemandEnergyTotal]);
    indicators.collectorYieldPerArea = ratio(energies[Channel::collectorEnergy], collectorArea);
    indicators.collectorEfficiency =
        ratio(energies[Channel::collectorEnergy], energies[Channel::irradiationPerArea] * collectorArea);
    indicators.pipeLossShare = ratio(energies[Channel::pipeLossEnergy], energies[Channel::collectorEnergy]);
    indicators.tankLosses = -energies[Channel::tankLossEnergyTotal];
    indicators.tankLossShare = ratio(indicators.tankLosses, tankInput);
    return indicators;
}

RunSummary summarizeRun(long stepCount, const MeterArray& totals,
                        const std::vector<MeterArray>& monthEnds, double collectorArea,
                        const calendar::MonthCalendar& months) {
    RunSummary summary;
    summary.stepCount = stepCount;
    summary.collectorArea = collectorArea;
    summary.totals = totals;
    summary.indicators = computeIndicators(totals, collectorArea);
    if (stepCount <= months.month(0).lastStep) {
        return summary;
    }
    MeterArray start{};
    for (long index = 0;; ++index) {
        const calendar::CalendarMonth month = months.month(index);
        if (month.firstStep >= stepCount) {
            break;
        }
        const std::size_t position = static_cast<std::size_t>(index);
        const MeterArray& end = position < monthEnds.size() ? monthEnds[position] : totals;
        MonthSummary row;
        row.year = month.year;
        row.month = month.month;
        row.firstStep = month.firstStep;
        row.stepCount = std::min(month.lastStep, stepCount) - month.firstStep;
        for (std::size_t i = 0; i < meterCount; ++i) {
            row.energies[i] = end[i] - start[i];
        }
        row.indicators = computeIndicators(row.energies, collectorArea);
        summary.months.push_back(row);
        start = end;
    }
    return summary;
}

}  // namespace tervalo::runner
