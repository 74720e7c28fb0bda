#include "storage/DwellingUnit.h"

namespace tervalo {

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
    tankDrawOffFlow_ = dwellingDrawFlow * heldHotFraction_.output();
    supplyTemperature_ = supplyTemperature;

    const double coilInletTemperature =
        supplyBranchPipe_.output(supplyTemperature, branchPipeAmbientTemperature, branchPipe);

    std::array<double, tankNodeCount> elementPowers{};
    for (int node = 0; node < tankNodeCount; ++node) {
        elementPowers[node] = parameters.*fields.electricBackupPower[node];
    }
    const double setpointTemperature = parameters.*fields.backupSetpointTemperature;
    BackupHeating backup;
    computeBackupHeating(heldThermostatCommand_.output(), parameters.*fields.hydronicBackupShare,
                         elementPowers, setpointTemperature, backup);

    computeStorageTank(coldWaterTemperature, tankDrawOffFlow_, coilInletTemperature,
                       supplyBranchPipe_.outputs().flow, backup.backupInletTemperature,
                       backup.backupFlow, tankSurroundingTemperature, heldDrawCarryOver_.output(),
                       backup.heaterPowers, tankOutputs_, tankState_, initialTankTemperatures,
                       parameters.*fields.backupCoilTransferCoefficient,
                       parameters.*fields.solarCoilTransferCoefficient,
                       parameters.*fields.tankLossCoefficient, parameters.*fields.tankVolume,
                       parameters.waterHeatCapacity, parameters.waterHeatCapacity,
                       parameters.solarFluidHeatCapacity, parameters.timeStep,
                       parameters.*fields.upperZoneVolumeFraction,
                       parameters.*fields.backupCoilHeightFraction,
                       parameters.*fields.solarCoilHeightFraction);

    thermostatCommand_ = evaluateThermostat(thermostatRelay_, setpointTemperature,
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
    DwellingMeterQuantities quantities;
    quantities.drawHeatFlow = tankOutputs_.drawHeatFlow;
    quantities.solarCoilHeatFlow = tankOutputs_.solarCoilHeatFlow;
    quantities.backupHeatFlow = tankOutputs_.backupHeatFlow;
    quantities.lossHeatFlow = tankOutputs_.lossHeatFlow;
    quantities.supplyBranchLossPower = supplyBranchPipe_.outputs().heatLossPower;
    quantities.returnBranchLossPower = returnBranchPipe_.outputs().heatLossPower;
    quantities.deliveredTapPower = valveOutputs_.deliveredTapPower;
    quantities.demandTapPower = valveOutputs_.demandTapPower;
    return quantities;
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
