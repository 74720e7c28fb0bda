#include "model/EnergyMeters.h"

namespace tervalo {

namespace {
constexpr std::size_t tankChannelsPerType = 4;
constexpr std::size_t collectorChannel = 16;
constexpr std::size_t pipeLossChannel = 17;
constexpr std::size_t tapDeliveredChannel = 18;
constexpr std::size_t tapDemandChannel = 22;
constexpr std::size_t tapDeliveredTotalChannel = 26;
constexpr std::size_t tapDemandTotalChannel = 27;
constexpr std::size_t tankDrawTotalChannel = 28;
constexpr std::size_t tankSolarTotalChannel = 29;
constexpr std::size_t tankBackupTotalChannel = 30;
constexpr std::size_t tankLossTotalChannel = 31;
constexpr std::size_t irradiationChannel = 32;

// ((p[first] + p[first + stride]) + p[first + 2 stride]) + p[first + 3 stride]
double sumOverTypes(const MeterArray& powers, std::size_t first, std::size_t stride) {
    double sum = powers[first] + powers[first + stride];
    sum = sum + powers[first + 2 * stride];
    return sum + powers[first + 3 * stride];
}
}  // namespace

DwellingMeterQuantities scaleByDwellingCount(const DwellingMeterQuantities& perDwelling,
                                             double dwellingCount) {
    DwellingMeterQuantities scaled;
    scaled.drawHeatFlow = dwellingCount * perDwelling.drawHeatFlow;
    scaled.solarCoilHeatFlow = dwellingCount * perDwelling.solarCoilHeatFlow;
    scaled.backupHeatFlow = dwellingCount * perDwelling.backupHeatFlow;
    scaled.lossHeatFlow = dwellingCount * perDwelling.lossHeatFlow;
    scaled.supplyBranchLossPower = dwellingCount * perDwelling.supplyBranchLossPower;
    scaled.returnBranchLossPower = dwellingCount * perDwelling.returnBranchLossPower;
    scaled.deliveredTapPower = dwellingCount * perDwelling.deliveredTapPower;
    scaled.demandTapPower = dwellingCount * perDwelling.demandTapPower;
    return scaled;
}

MeterArray computeMeterPowers(const MeterInputs& inputs) {
    MeterArray powers{};
    for (std::size_t type = 0; type < dwellingTypeCount; ++type) {
        const DwellingMeterQuantities& dwelling = inputs.dwellings[type];
        const std::size_t tank = type * tankChannelsPerType;
        powers[tank + 0] = dwelling.drawHeatFlow;
        powers[tank + 1] = dwelling.solarCoilHeatFlow;
        powers[tank + 2] = dwelling.backupHeatFlow;
        powers[tank + 3] = dwelling.lossHeatFlow;
        powers[tapDeliveredChannel + type] = dwelling.deliveredTapPower;
        powers[tapDemandChannel + type] = dwelling.demandTapPower;
    }
    powers[collectorChannel] = inputs.collectorPower;

    // The branch pipes type by type, supply before return, then the two primaries.
    double pipeLoss = inputs.dwellings[0].supplyBranchLossPower +
                      inputs.dwellings[0].returnBranchLossPower;
    for (std::size_t type = 1; type < dwellingTypeCount; ++type) {
        pipeLoss = pipeLoss + inputs.dwellings[type].supplyBranchLossPower;
        pipeLoss = pipeLoss + inputs.dwellings[type].returnBranchLossPower;
    }
    powers[pipeLossChannel] =
        pipeLoss + (inputs.primaryReturnLossPower + inputs.primarySupplyLossPower);

    powers[tapDeliveredTotalChannel] = sumOverTypes(powers, tapDeliveredChannel, 1);
    powers[tapDemandTotalChannel] = sumOverTypes(powers, tapDemandChannel, 1);
    powers[tankDrawTotalChannel] = sumOverTypes(powers, 0, tankChannelsPerType);
    powers[tankSolarTotalChannel] = sumOverTypes(powers, 1, tankChannelsPerType);
    powers[tankBackupTotalChannel] = sumOverTypes(powers, 2, tankChannelsPerType);
    powers[tankLossTotalChannel] = sumOverTypes(powers, 3, tankChannelsPerType);
    powers[irradiationChannel] = wattsToKilojoulesPerHour * inputs.irradianceTotal;
    return powers;
}

void accumulateMeters(const MeterArray& powers, MeterArray& meters) {
    for (std::size_t channel = 0; channel < meterCount; ++channel) {
        meters[channel] = (meterStepFactor * powers[channel]) + meters[channel];
    }
}

void publishMeters(const MeterArray& meters, ExternalOutputs& outputs) {
    for (std::size_t channel = 0; channel < meterCount; ++channel) {
        outputs.*outputChannelTable[channel].field = meters[channel];
    }
}

}  // namespace tervalo
