// The packed step. The model's own headers come first and keep the
// processor's baseline; what follows the target line (the lane forms and
// the step) is built for AVX2, so that nothing another file shares is
// built for it. The step runs only where the processor has it.
#include <array>
#include <cstddef>

#include "core/ClampedIntegrator.h"
#include "core/HysteresisRelay.h"
#include "hydraulics/PipeSegment.h"
#include "hydraulics/TapMixingValve.h"
#include "model/CollectorRecords.h"
#include "model/DrawSplit.h"
#include "model/DwellingTypes.h"
#include "model/DwellingUnit.h"
#include "model/ModelLanesPacked.h"
#include "model/ParameterTable.h"
#include "model/SolarDistributionLoop.h"
#include "solar/CollectorField.h"
#include "solar/SolarPumpControl.h"
#include "storage/BackupHeating.h"
#include "storage/StorageTank.h"

#if defined(TERVALO_PACKED_LANES)
#pragma GCC target("avx2")
#endif

#include "core/Lanes.h"
#include "hydraulics/PipeSegmentLanes.h"
#include "hydraulics/TapMixingValveLanes.h"
#include "solar/CollectorFieldLanes.h"
#include "solar/SolarPumpControlLanes.h"
#include "storage/StorageTankLanes.h"

namespace tervalo {

namespace {

// What the lanes' parameters fix, worked out when they are written: the
// same quantities a lone model works out from its parameters at every step.
struct DwellingTypeConstants {
    TankConfigLanes tank;                                   // the type's tank
    Lanes share;                                            // w_k / buildingDrawWeight
    Lanes dwellingCount;                                    // dwellings of the type
    Lanes backupSetpointTemperature;                        // degC
    Lanes hydronicBackupShare;                              // share of the backup through the coil
    std::array<Lanes, tankNodeCount> electricBackupPowers;  // W, node 1 first
};

struct LaneConstants {
    Lanes drawFlowFactor;              // scales the building's draw-off
    Lanes tapSetpointTemperature;      // degC
    Lanes collectorSpecificFlow;       // kg/(h m2)
    CollectorParametersLanes collector;  // its area and the solar fluid's specific heat too
    PipeSegmentPropertiesLanes primaryPipe;
    PipeSegmentPropertiesLanes branchPipe;
    std::array<DwellingTypeConstants, dwellingTypeCount> types;
};

// One dwelling type of the four models.
struct DwellingLanes {
    PipeSegmentLanes supplyBranchPipe;
    PipeSegmentLanes returnBranchPipe;
    TankStateLanes tank;
    HysteresisRelayLanes thermostatRelay;
    Lanes heldThermostatCommand;  // 0 or 1
    Lanes heldDrawCarryOver;      // m3
    Lanes heldHotFraction;        // valve hot fraction of the previous step

    // Step signals.
    Lanes supplyTemperature;      // inlet of the supply branch, degC
    Lanes thermostatCommand;      // 0 or 1
    TankOutputsLanes tankOutputs;
    TapMixingValveOutputsLanes valveOutputs;

    void initialize() {
        supplyBranchPipe.initialize();
        returnBranchPipe.initialize();
        resetStorageTankLanes(tank);
        thermostatRelay = HysteresisRelayLanes{};
        heldThermostatCommand = splat(0.0);
        heldDrawCarryOver = splat(0.0);
        heldHotFraction = splat(0.0);
        supplyTemperature = splat(0.0);
        thermostatCommand = splat(0.0);
        tankOutputs = TankOutputsLanes{};
        valveOutputs = TapMixingValveOutputsLanes{};
    }
};

template <typename Field>
Lanes gather(const std::array<Parameters, modelLaneCount>& parameters, Field field) {
    Lanes lanes;
    for (std::size_t lane = 0; lane < modelLaneCount; ++lane) {
        lanes[lane] = parameters[lane].*field;
    }
    return lanes;
}

void packConstants(const std::array<Parameters, modelLaneCount>& parameters, LaneConstants& c) {
    c = LaneConstants{};
    c.drawFlowFactor = gather(parameters, &Parameters::drawFlowFactor);
    c.tapSetpointTemperature = gather(parameters, &Parameters::tapSetpointTemperature);
    c.collectorSpecificFlow = gather(parameters, &Parameters::collectorSpecificFlow);
    PipeSegmentProperties primary[laneCount];
    PipeSegmentProperties branch[laneCount];
    std::array<DwellingTypeArray, laneCount> shares;
    for (std::size_t lane = 0; lane < modelLaneCount; ++lane) {
        const Parameters& p = parameters[lane];
        const CollectorParameters collector = collectorParameters(p);
        c.collector.opticalEfficiency[lane] = collector.opticalEfficiency;
        c.collector.incidenceAngleCoefficient[lane] = collector.incidenceAngleCoefficient;
        c.collector.lossCoefficient1[lane] = collector.lossCoefficient1;
        c.collector.lossCoefficient2[lane] = collector.lossCoefficient2;
        c.collector.heatCapacity[lane] = collector.heatCapacity;
        c.collector.area[lane] = collector.area;
        c.collector.solarFluidHeatCapacity[lane] = collector.solarFluidHeatCapacity;
        primary[lane] = computePipeSegmentProperties(primaryPipeParameters(p));
        branch[lane] = computePipeSegmentProperties(branchPipeParameters(p));
        shares[lane] = dwellingShares(p);
    }
    c.primaryPipe = packPipeSegmentProperties(primary);
    c.branchPipe = packPipeSegmentProperties(branch);
    for (int type = 0; type < dwellingTypeCount; ++type) {
        const DwellingTypeFields& fields = dwellingTypeFields[type];
        DwellingTypeConstants& k = c.types[type];
        std::array<TankConfig, laneCount> configs;
        for (std::size_t lane = 0; lane < modelLaneCount; ++lane) {
            configs[lane] = dwellingTankConfig(parameters[lane], fields);
            k.share[lane] = shares[lane][type];
        }
        packTankConfigs(configs, k.tank);
        k.dwellingCount = gather(parameters, fields.dwellingCount);
        k.backupSetpointTemperature = gather(parameters, fields.backupSetpointTemperature);
        k.hydronicBackupShare = gather(parameters, fields.hydronicBackupShare);
        for (int node = 0; node < tankNodeCount; ++node) {
            k.electricBackupPowers[node] = gather(parameters, fields.electricBackupPower[node]);
        }
    }
}

// ((p[first] + p[first + stride]) + p[first + 2 stride]) + p[first + 3 stride]
Lanes sumOverTypes(const std::array<Lanes, meterCount>& powers, std::size_t first, std::size_t stride) {
    Lanes sum = powers[first] + powers[first + stride];
    sum = sum + powers[first + 2 * stride];
    return sum + powers[first + 3 * stride];
}

}  // namespace

struct PackedModels {
    LaneConstants constants;                     // packed from the lanes' parameters
    std::array<Lanes, meterCount> energyMeters;  // cumulative meters, kWh
    CollectorFieldLanes collector;
    SolarPumpControlLanes pumpControl;
    PipeSegmentLanes primarySupplyPipe;
    PipeSegmentLanes primaryReturnPipe;
    std::array<DwellingLanes, dwellingTypeCount> dwellings;
};

PackedModels* createPackedModels() { return new PackedModels{}; }
void destroyPackedModels(PackedModels* packed) { delete packed; }

void packParameters(PackedModels& s, const std::array<Parameters, modelLaneCount>& parameters) {
    packConstants(parameters, s.constants);
}

void initializePackedModels(PackedModels& s, const std::array<Parameters, modelLaneCount>& parameters) {
    packConstants(parameters, s.constants);
    s.energyMeters.fill(splat(0.0));
    s.collector.initialize();
    s.pumpControl.initialize();
    s.primarySupplyPipe.initialize();
    s.primaryReturnPipe.initialize();
    for (DwellingLanes& dwelling : s.dwellings) {
        dwelling.initialize();
    }
}

namespace {
// Each lane's value of one input, in a register rather than lane by lane in memory.
Lanes gatherInputs(const std::array<ExternalInputs, modelLaneCount>& inputs, double ExternalInputs::*field) {
    return Lanes{inputs[0].*field, inputs[1].*field, inputs[2].*field, inputs[3].*field};
}
}  // namespace

// Model::step lane by lane, in its order.
void stepPackedModels(PackedModels& s, const std::array<ExternalInputs, modelLaneCount>& u) {
    const LaneConstants& c = s.constants;

    CollectorWeatherLanes weather;
    weather.irradianceTotal = gatherInputs(u, &ExternalInputs::irradianceTotal);
    weather.irradianceDiffuse = gatherInputs(u, &ExternalInputs::irradianceDiffuse);
    weather.incidenceAngle = gatherInputs(u, &ExternalInputs::incidenceAngle);
    weather.outdoorTemperature = gatherInputs(u, &ExternalInputs::outdoorTemperature);
    const Lanes coldWaterTemperature = gatherInputs(u, &ExternalInputs::coldWaterTemperature);
    const Lanes buildingDrawFlow = gatherInputs(u, &ExternalInputs::buildingDrawFlow);
    const Lanes drawBase = (litresPerHourToKilogramsPerSecond * buildingDrawFlow) * c.drawFlowFactor;
    std::array<Lanes, dwellingTypeCount> dwellingDrawFlow;
    for (int type = 0; type < dwellingTypeCount; ++type) {
        dwellingDrawFlow[type] = c.types[type].share * drawBase;
    }

    const Lanes collectorOutletTemperature = s.collector.outletTemperature();
    const Lanes collectorFlow = s.collector.heldFlow;
    const Lanes supplyTemperature =
        s.primarySupplyPipe.output(collectorOutletTemperature, weather.outdoorTemperature, c.primaryPipe);

    // The four types' tanks: every draw-off, then the solar coils of all
    // types together, then every node balance, as the lone step takes them.
    std::array<TankInputsLanes, dwellingTypeCount> tankInputs;
    std::array<TankStepWorkLanes, dwellingTypeCount> tankWork;
    std::array<CoilRequestLanes, dwellingTypeCount> solarCoils;
    for (int type = 0; type < dwellingTypeCount; ++type) {
        DwellingLanes& d = s.dwellings[type];
        const DwellingTypeConstants& k = c.types[type];
        d.supplyTemperature = supplyTemperature;
        const Lanes coilInletTemperature =
            d.supplyBranchPipe.output(supplyTemperature, splat(branchPipeAmbientTemperature), c.branchPipe);
        TankInputsLanes& inputs = tankInputs[type];
        for (int node = 0; node < tankNodeCount; ++node) {
            inputs.heaterPowers[node] =
                (d.heldThermostatCommand * k.electricBackupPowers[node]) * (1.0 - k.hydronicBackupShare);
        }
        inputs.coldTemperature = coldWaterTemperature;
        inputs.drawFlow = dwellingDrawFlow[type] * d.heldHotFraction;
        inputs.solarInletTemperature = coilInletTemperature;
        inputs.solarFlow = d.supplyBranchPipe.stepOutputs.flow;
        inputs.backupFlow = ((k.hydronicBackupShare * backupCoilFullFlow) / secondsPerHour) * d.heldThermostatCommand;
        inputs.backupInletTemperature = k.backupSetpointTemperature + backupSupplyOffset;
        inputs.surroundingTemperature = splat(tankSurroundingTemperature);
        inputs.carriedDrawVolume = d.heldDrawCarryOver;
        tankWork[type] = drawOffPartLanes(k.tank, inputs, d.tank);
        solarCoils[type] = solarCoilRequestLanes(k.tank, inputs, d.tank, tankWork[type]);
    }
    const std::array<CoilExchangeLanes, dwellingTypeCount> solarExchanges =
        coilOutletTemperatures(solarCoils);
    for (int type = 0; type < dwellingTypeCount; ++type) {
        DwellingLanes& d = s.dwellings[type];
        const DwellingTypeConstants& k = c.types[type];
        d.tankOutputs = exchangePartLanes(k.tank, tankInputs[type], d.tank, tankWork[type], solarExchanges[type]);
        d.thermostatCommand = d.thermostatRelay.evaluate(
            k.backupSetpointTemperature - d.tank.nodeTemperatures[tankNodeCount - 1], thermostatSwitchOn,
            thermostatSwitchOff);
    }

    std::array<Lanes, dwellingTypeCount> returnFlows;
    std::array<Lanes, dwellingTypeCount> returnTemperatures;
    for (int type = 0; type < dwellingTypeCount; ++type) {
        DwellingLanes& d = s.dwellings[type];
        returnTemperatures[type] = d.returnBranchPipe.output(d.tankOutputs.solarCoilOutletTemperature,
                                                             splat(branchPipeAmbientTemperature), c.branchPipe);
        returnFlows[type] = d.returnBranchPipe.stepOutputs.flow;
    }
    const Lanes totalReturnFlow = ((returnFlows[0] + returnFlows[1]) + returnFlows[2]) + returnFlows[3];
    const Lanes carriedReturn = ((returnTemperatures[0] * returnFlows[0] + returnTemperatures[1] * returnFlows[1]) +
                                 returnTemperatures[2] * returnFlows[2]) +
                                returnTemperatures[3] * returnFlows[3];
    const Lanes loopReturnTemperature =
        select(totalReturnFlow > splat(0.0), carriedReturn / totalReturnFlow, returnTemperatures[0]);

    const SolarPumpControlOutputsLanes pump = s.pumpControl.evaluate(
        collectorOutletTemperature, loopReturnTemperature, c.collectorSpecificFlow, c.collector.area);

    for (int type = 0; type < dwellingTypeCount; ++type) {
        DwellingLanes& d = s.dwellings[type];
        d.valveOutputs = computeTapMixingValveLanes(d.tankOutputs.hotOutletTemperature, coldWaterTemperature,
                                                    dwellingDrawFlow[type], c.tapSetpointTemperature);
    }

    const Lanes collectorTemperatureRate = s.collector.temperatureRate(weather, c.collector);
    const Lanes collectorInletTemperature =
        s.primaryReturnPipe.output(loopReturnTemperature, weather.outdoorTemperature, c.primaryPipe);

    // The meters, as computeMeterPowers forms them from the scaled quantities.
    std::array<Lanes, meterCount> powers;
    std::array<Lanes, dwellingTypeCount> supplyLosses;
    std::array<Lanes, dwellingTypeCount> returnLosses;
    for (int type = 0; type < dwellingTypeCount; ++type) {
        const DwellingLanes& d = s.dwellings[type];
        const Lanes n = c.types[type].dwellingCount;
        const std::size_t t = static_cast<std::size_t>(type);
        powers[tankChannel(t, TankMeter::draw)] = n * d.tankOutputs.drawHeatFlow;
        powers[tankChannel(t, TankMeter::solar)] = n * d.tankOutputs.solarCoilHeatFlow;
        powers[tankChannel(t, TankMeter::backup)] = n * d.tankOutputs.backupHeatFlow;
        powers[tankChannel(t, TankMeter::loss)] = n * d.tankOutputs.lossHeatFlow;
        supplyLosses[type] = n * d.supplyBranchPipe.stepOutputs.heatLossPower;
        returnLosses[type] = n * d.returnBranchPipe.stepOutputs.heatLossPower;
        powers[tapDeliveredChannel(t)] = n * d.valveOutputs.deliveredTapPower;
        powers[tapDemandChannel(t)] = n * d.valveOutputs.demandTapPower;
    }
    powers[Channel::collectorEnergy] =
        ((collectorFlow * c.collector.solarFluidHeatCapacity) *
         (collectorOutletTemperature - collectorInletTemperature)) *
        wattsToKilojoulesPerHour;
    Lanes pipeLoss = supplyLosses[0] + returnLosses[0];
    for (int type = 1; type < dwellingTypeCount; ++type) {
        pipeLoss = pipeLoss + supplyLosses[type];
        pipeLoss = pipeLoss + returnLosses[type];
    }
    powers[Channel::pipeLossEnergy] = pipeLoss + (s.primaryReturnPipe.stepOutputs.heatLossPower +
                                                  s.primarySupplyPipe.stepOutputs.heatLossPower);
    powers[Channel::tapDeliveredEnergyTotal] = sumOverTypes(powers, tapDeliveredChannel(0), 1);
    powers[Channel::tapDemandEnergyTotal] = sumOverTypes(powers, tapDemandChannel(0), 1);
    for (const TankMeter meter : {TankMeter::draw, TankMeter::solar, TankMeter::backup, TankMeter::loss}) {
        powers[tankTotalChannel(meter)] = sumOverTypes(powers, tankChannel(0, meter), tankMetersPerType);
    }
    powers[Channel::irradiationPerArea] = wattsToKilojoulesPerHour * weather.irradianceTotal;
    for (std::size_t channel = 0; channel < meterCount; ++channel) {
        s.energyMeters[channel] = (meterStepFactor * powers[channel]) + s.energyMeters[channel];
    }

    // Update phase.
    const Lanes primarySupplyFlow = s.primarySupplyPipe.stepOutputs.flow;
    s.primarySupplyPipe.update(collectorOutletTemperature, collectorFlow);
    for (int type = 0; type < dwellingTypeCount; ++type) {
        DwellingLanes& d = s.dwellings[type];
        d.supplyBranchPipe.update(d.supplyTemperature, c.types[type].share * primarySupplyFlow);
        d.returnBranchPipe.update(d.tankOutputs.solarCoilOutletTemperature, d.tankOutputs.solarCoilFlow);
        d.heldThermostatCommand = d.thermostatCommand;
        d.heldDrawCarryOver = d.tankOutputs.remainingDrawVolume;
        d.heldHotFraction = d.valveOutputs.hotFraction;
    }
    const Lanes primaryReturnFlow = s.primaryReturnPipe.stepOutputs.flow;
    s.primaryReturnPipe.update(loopReturnTemperature, pump.loopFlow);
    s.collector.update(collectorTemperatureRate, collectorInletTemperature, primaryReturnFlow);
    s.pumpControl.update(pump.pumpCommand);
}

void packedMeters(const PackedModels& s, std::size_t lane, MeterArray& meters) {
    for (std::size_t channel = 0; channel < meterCount; ++channel) {
        meters[channel] = s.energyMeters[channel][lane];
    }
}

void packedPlantReadings(const PackedModels& s, std::size_t lane, LanePlantReadings& readings) {
    readings.collectorOutletTemperature = s.collector.outletTemperature()[lane];
    readings.heldPumpCommand = s.pumpControl.heldPumpCommand[lane];
    for (int type = 0; type < dwellingTypeCount; ++type) {
        const DwellingLanes& d = s.dwellings[type];
        for (int node = 0; node < tankNodeCount; ++node) {
            readings.tankNodeTemperatures[type][node] = d.tank.nodeTemperatures[node][lane];
        }
        readings.heldHotFractions[type] = d.heldHotFraction[lane];
        readings.tankHotOutletTemperatures[type] = d.tankOutputs.hotOutletTemperature[lane];
    }
}

}  // namespace tervalo
