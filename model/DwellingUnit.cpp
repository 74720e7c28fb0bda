#include "model/DwellingUnit.h"

#include "model/SolarDistributionLoop.h"

namespace tervalo {

TankConfig dwellingTankConfig(const Parameters& parameters, const DwellingTypeFields& fields) {
    return TankConfig{
        .volume = parameters.*fields.tankVolume,
        .lossCoefficient = parameters.*fields.tankLossCoefficient,
        .solarCoilTransferCoefficient = parameters.*fields.solarCoilTransferCoefficient,
        .solarCoilHeightFraction = parameters.*fields.solarCoilHeightFraction,
        .backupCoilTransferCoefficient = parameters.*fields.backupCoilTransferCoefficient,
        .backupCoilHeightFraction = parameters.*fields.backupCoilHeightFraction,
        .upperZoneVolumeFraction = parameters.*fields.upperZoneVolumeFraction,
        .waterHeatCapacity = parameters.waterHeatCapacity,
        // The backup coil's heating water is water too.
        .backupFluidHeatCapacity = parameters.waterHeatCapacity,
        .solarFluidHeatCapacity = parameters.solarFluidHeatCapacity,
        .timeStep = parameters.timeStep,
    };
}

void DwellingUnit::initialize() {
    supplyBranchPipe_.initialize();
    returnBranchPipe_.initialize();
    tankState_ = TankState{};
    resetStorageTank(tankState_);
    thermostatRelay_ = HysteresisRelay{};
    heldThermostatCommand_ = UnitDelay{};
    heldDrawCarryOver_ = UnitDelay{};
    heldHotFraction_ = UnitDelay{};
    tankDrawOffFlow_ = 0.0;
    supplyTemperature_ = 0.0;
    thermostatCommand_ = 0.0;
    tankOutputs_ = TankOutputs{};
    valveOutputs_ = TapMixingValveOutputs{};
}

void DwellingUnit::evaluateTank(const Parameters& parameters, const DwellingTypeFields& fields,
                                double dwellingDrawFlow, double supplyTemperature,
                                double coldWaterTemperature,
                                const PipeSegmentProperties& branchPipe) {
    const TankInputs inputs = tankInputs(parameters, fields, dwellingDrawFlow, supplyTemperature,
                                         coldWaterTemperature, branchPipe);
    tankOutputs_ = computeStorageTank(dwellingTankConfig(parameters, fields), inputs, tankState_);
    evaluateTankThermostat(parameters, fields);
}

TankInputs DwellingUnit::tankInputs(const Parameters& parameters, const DwellingTypeFields& fields,
                                    double dwellingDrawFlow, double supplyTemperature,
                                    double coldWaterTemperature,
                                    const PipeSegmentProperties& branchPipe) {
    tankDrawOffFlow_ = dwellingDrawFlow * heldHotFraction_.output();
    supplyTemperature_ = supplyTemperature;

    const double coilInletTemperature =
        supplyBranchPipe_.output(supplyTemperature, branchPipeAmbientTemperature, branchPipe);

    std::array<double, tankNodeCount> elementPowers{};
    for (int node = 0; node < tankNodeCount; ++node) {
        elementPowers[node] = parameters.*fields.electricBackupPower[node];
    }
    BackupHeating backup;
    computeBackupHeating(heldThermostatCommand_.output(), parameters.*fields.hydronicBackupShare,
                         elementPowers, parameters.*fields.backupSetpointTemperature, backup);

    return TankInputs{
        .coldTemperature = coldWaterTemperature,
        .drawFlow = tankDrawOffFlow_,
        .solarInletTemperature = coilInletTemperature,
        .solarFlow = supplyBranchPipe_.outputs().flow,
        .backupInletTemperature = backup.backupInletTemperature,
        .backupFlow = backup.backupFlow,
        .surroundingTemperature = tankSurroundingTemperature,
        .carriedDrawVolume = heldDrawCarryOver_.output(),
        .heaterPowers = backup.heaterPowers,
    };
}

void DwellingUnit::evaluateTankThermostat(const Parameters& parameters, const DwellingTypeFields& fields) {
    thermostatCommand_ = evaluateThermostat(thermostatRelay_, parameters.*fields.backupSetpointTemperature,
                                            tankOutputs_.nodeTemperatures[tankNodeCount - 1]);
}

double DwellingUnit::evaluateReturnBranch(const PipeSegmentProperties& branchPipe) {
    return returnBranchPipe_.output(tankOutputs_.solarCoilOutletTemperature,
                                    branchPipeAmbientTemperature, branchPipe);
}

void DwellingUnit::evaluateTapValve(double coldWaterTemperature, double dwellingDrawFlow,
                                    double tapSetpointTemperature) {
    computeTapMixingValve(tankOutputs_.hotOutletTemperature, coldWaterTemperature,
                          dwellingDrawFlow, valveOutputs_, tapSetpointTemperature);
}

DwellingMeterQuantities DwellingUnit::meterQuantities() const {
    return {
        .drawHeatFlow = tankOutputs_.drawHeatFlow,
        .solarCoilHeatFlow = tankOutputs_.solarCoilHeatFlow,
        .backupHeatFlow = tankOutputs_.backupHeatFlow,
        .lossHeatFlow = tankOutputs_.lossHeatFlow,
        .supplyBranchLossPower = supplyBranchPipe_.outputs().heatLossPower,
        .returnBranchLossPower = returnBranchPipe_.outputs().heatLossPower,
        .deliveredTapPower = valveOutputs_.deliveredTapPower,
        .demandTapPower = valveOutputs_.demandTapPower,
    };
}

void DwellingUnit::update(double supplyBranchMassFlow) {
    // The pipes store the inlet temperatures that their output phase received.
    supplyBranchPipe_.update(supplyTemperature_, supplyBranchMassFlow);
    returnBranchPipe_.update(tankOutputs_.solarCoilOutletTemperature, tankOutputs_.solarCoilFlow);
    heldThermostatCommand_.update(thermostatCommand_);
    heldDrawCarryOver_.update(tankOutputs_.remainingDrawVolume);
    heldHotFraction_.update(valveOutputs_.hotFraction);
}

}  // namespace tervalo
