// A plant's meters over a run, round numbers chosen so that every indicator
// of the summary has a plain value: solar fraction 0.3, tap comfort 0.99,
// collector yield 10 kWh/m2 and efficiency 0.5 on 40 m2.
#pragma once

#include <cstddef>

#include "model/MeterChannels.h"

namespace tervalo::testing {

constexpr std::size_t solarTotal = Channel::tankSolarEnergyTotal;
constexpr std::size_t backupTotal = Channel::tankBackupEnergyTotal;
constexpr std::size_t lossTotal = Channel::tankLossEnergyTotal;
constexpr std::size_t deliveredTotal = Channel::tapDeliveredEnergyTotal;
constexpr std::size_t demandTotal = Channel::tapDemandEnergyTotal;
constexpr std::size_t collector = Channel::collectorEnergy;
constexpr std::size_t pipeLoss = Channel::pipeLossEnergy;
constexpr std::size_t irradiation = Channel::irradiationPerArea;

inline MeterArray plantMeters() {
    MeterArray meters{};
    meters[solarTotal] = 300.0;
    meters[backupTotal] = 700.0;
    meters[lossTotal] = -150.0;
    meters[deliveredTotal] = 990.0;
    meters[demandTotal] = 1000.0;
    meters[collector] = 400.0;
    meters[pipeLoss] = 50.0;
    meters[irradiation] = 20.0;
    return meters;
}

}  // namespace tervalo::testing
