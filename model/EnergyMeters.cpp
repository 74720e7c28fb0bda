#include "model/EnergyMeters.h"

namespace tervalo {

namespace {
// ((p[first] + p[first + stride]) + p[first + 2 stride]) + p[first + 3 stride]
double sumOverTypes(const MeterArray& powers, std::size_t first, std::size_t stride) {
    double sum = powers[first] + powers[first + stride];
    sum = sum + powers[first + 2 * stride];
    return sum + powers[first + 3 * stride];
}

// The four types' meters `meter`, type 1 first.
double sumOverTypes(const MeterArray& powers, TankMeter meter) {
    return sumOverTypes(powers, tankChannel(0, meter), tankMetersPerType);
}
}  // namespace

DwellingMeterQuantities scaleByDwellingCount(const DwellingMeterQuantities& perDwelling,
                                             double dwellingCount) {
    return {
        .drawHeatFlow = dwellingCount * perDwelling.drawHeatFlow,
        .solarCoilHeatFlow = dwellingCount * perDwelling.solarCoilHeatFlow,
        .backupHeatFlow = dwellingCount * perDwelling.backupHeatFlow,
        .lossHeatFlow = dwellingCount * perDwelling.lossHeatFlow,
        .supplyBranchLossPower = dwellingCount * perDwelling.supplyBranchLossPower,
        .returnBranchLossPower = dwellingCount * perDwelling.returnBranchLossPower,
        .deliveredTapPower = dwellingCount * perDwelling.deliveredTapPower,
        .demandTapPower = dwellingCount * perDwelling.demandTapPower,
    };
}

MeterArray computeMeterPowers(const MeterInputs& inputs) {
    MeterArray powers{};
    for (std::size_t type = 0; type < dwellingTypeCount; ++type) {
        const DwellingMeterQuantities& dwelling = inputs.dwellings[type];
        powers[tankChannel(type, TankMeter::draw)] = dwelling.drawHeatFlow;
        powers[tankChannel(type, TankMeter::solar)] = dwelling.solarCoilHeatFlow;
        powers[tankChannel(type, TankMeter::backup)] = dwelling.backupHeatFlow;
        powers[tankChannel(type, TankMeter::loss)] = dwelling.lossHeatFlow;
        powers[tapDeliveredChannel(type)] = dwelling.deliveredTapPower;
        powers[tapDemandChannel(type)] = dwelling.demandTapPower;
    }
    powers[Channel::collectorEnergy] = inputs.collectorPower;

    // The branch pipes type by type, supply before return, then the two primaries.
    double pipeLoss = inputs.dwellings[0].supplyBranchLossPower +
                      inputs.dwellings[0].returnBranchLossPower;
    for (std::size_t type = 1; type < dwellingTypeCount; ++type) {
        pipeLoss = pipeLoss + inputs.dwellings[type].supplyBranchLossPower;
        pipeLoss = pipeLoss + inputs.dwellings[type].returnBranchLossPower;
    }
    powers[Channel::pipeLossEnergy] =
        pipeLoss + (inputs.primaryReturnLossPower + inputs.primarySupplyLossPower);

    powers[Channel::tapDeliveredEnergyTotal] = sumOverTypes(powers, tapDeliveredChannel(0), 1);
    powers[Channel::tapDemandEnergyTotal] = sumOverTypes(powers, tapDemandChannel(0), 1);
    powers[tankTotalChannel(TankMeter::draw)] = sumOverTypes(powers, TankMeter::draw);
    powers[tankTotalChannel(TankMeter::solar)] = sumOverTypes(powers, TankMeter::solar);
    powers[tankTotalChannel(TankMeter::backup)] = sumOverTypes(powers, TankMeter::backup);
    powers[tankTotalChannel(TankMeter::loss)] = sumOverTypes(powers, TankMeter::loss);
    powers[Channel::irradiationPerArea] = wattsToKilojoulesPerHour * inputs.irradianceTotal;
    return powers;
}

// Both loops are unrolled whole: 33 channels are more than the compiler
// unrolls by itself, and a loop's counting would cost as much as its work.
void accumulateMeters(const MeterArray& powers, MeterArray& meters) {
#pragma GCC unroll 33
    for (std::size_t channel = 0; channel < meterCount; ++channel) {
        meters[channel] = (meterStepFactor * powers[channel]) + meters[channel];
    }
}

void publishMeters(const MeterArray& meters, ExternalOutputs& outputs) {
#pragma GCC unroll 33
    for (std::size_t channel = 0; channel < meterCount; ++channel) {
        outputs.*outputChannelTable[channel].field = meters[channel];
    }
}

}  // namespace tervalo
