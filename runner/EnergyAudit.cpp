#include "runner/EnergyAudit.h"

#include <cmath>
#include <limits>

#include "core/Step.h"
#include "model/CollectorRecords.h"
#include "runner/Calendar.h"
#include "runner/PlantState.h"

namespace tervalo::runner {

namespace {

BalanceRow closeBalance(std::string name, double inflows, double outflows, double storedChange) {
    BalanceRow row;
    row.name = std::move(name);
    row.inflows = inflows;
    row.outflows = outflows;
    row.storedChange = storedChange;
    row.residual = (inflows - outflows) - storedChange;
    row.throughput = std::max(inflows, outflows);
    row.residualShare = row.throughput > 0.0 ? row.residual / row.throughput
                                             : std::numeric_limits<double>::quiet_NaN();
    row.warning = std::abs(row.residualShare) > auditWarningShare;
    return row;
}

}  // namespace

PeriodAudit auditPeriod(const AuditTotals& start, const AuditTotals& end) {
    const auto meter = [&](std::size_t channel) { return end.meters[channel] - start.meters[channel]; };
    PeriodAudit period;
    for (std::size_t type = 0; type < dwellingTypeCount; ++type) {
        period.balances[type] = closeBalance(
            "Tank " + std::to_string(type + 1),
            meter(tankChannel(type, TankMeter::solar)) + meter(tankChannel(type, TankMeter::backup)),
            -meter(tankChannel(type, TankMeter::draw)) - meter(tankChannel(type, TankMeter::loss)),
            end.tankStored[type] - start.tankStored[type]);
    }
    period.balances[dwellingTypeCount] = closeBalance(
        "Solar loop", end.collectorAbsorbed - start.collectorAbsorbed,
        ((end.collectorLoss - start.collectorLoss) + meter(Channel::pipeLossEnergy)) +
            meter(tankTotalChannel(TankMeter::solar)),
        end.loopStored - start.loopStored);
    return period;
}

void EnergyAuditObserver::start(long) {
    totals_ = AuditTotals{};
    runStart_ = AuditTotals{};
    monthStart_ = AuditTotals{};
    monthIndex_ = 0;
    stepsDone_ = 0;
    audit_ = EnergyAudit{};
}

void EnergyAuditObserver::observePlant(long stepsDone, const PlantView& plant) {
    // The stored heats alone: the audit reads no temperature of the sample.
    PlantSample sample;
    addStoredHeats(plant, sample);
    const Parameters& p = plant.parameters;
    if (stepsDone > 0) {
        // The collector's balance over the step, from the state the step started from.
        const CollectorHeatBalance balance =
            collectorBefore_.heatBalance(collectorWeather(plant.inputs), collectorParameters(p));
        const double fieldStep = (p.collectorArea * stepSeconds) / joulesPerKilowattHour;  // kWh per W/m2
        totals_.collectorAbsorbed += balance.absorbed * fieldStep;
        totals_.collectorLoss += balance.heatLoss * fieldStep;

        double loopChange = (sample.collectorStoredHeat - collectorHeat_) + (sample.primaryStoredHeat - primaryHeat_);
        for (int type = 0; type < dwellingTypeCount; ++type) {
            const double count = p.*dwellingTypeFields[type].dwellingCount;
            const DwellingSample& dwelling = sample.dwellings[type];
            totals_.tankStored[type] += count * (dwelling.tankStoredHeat - tankHeat_[type]);
            loopChange += count * (dwelling.branchStoredHeat - branchHeat_[type]);
        }
        totals_.loopStored += loopChange;
        totals_.meters = plant.state.energyMeters;
    }
    collectorBefore_ = plant.state.collector;
    collectorHeat_ = sample.collectorStoredHeat;
    primaryHeat_ = sample.primaryStoredHeat;
    for (int type = 0; type < dwellingTypeCount; ++type) {
        tankHeat_[type] = sample.dwellings[type].tankStoredHeat;
        branchHeat_[type] = sample.dwellings[type].branchStoredHeat;
    }
    stepsDone_ = stepsDone;

    if (stepsDone == 1) {
        runStart_ = totals_;
        monthStart_ = totals_;
    }
    const calendar::CalendarMonth month = months_.month(monthIndex_);
    if (stepsDone > 1 && stepsDone == month.lastStep) {
        PeriodAudit period = auditPeriod(monthStart_, totals_);
        period.year = month.year;
        period.month = month.month;
        audit_.months.push_back(period);
        monthStart_ = totals_;
        ++monthIndex_;
    }
}

void EnergyAuditObserver::finish(long stepsDone, const MeterArray&) {
    if (stepsDone < 2) {
        return;
    }
    audit_.available = true;
    audit_.run = auditPeriod(runStart_, totals_);
    const calendar::CalendarMonth month = months_.month(monthIndex_);
    if (stepsDone > month.firstStep) {
        PeriodAudit period = auditPeriod(monthStart_, totals_);
        period.year = month.year;
        period.month = month.month;
        audit_.months.push_back(period);
    }
}

}  // namespace tervalo::runner
