#include "runner/PlantState.h"

#include "hydraulics/TapMixingValve.h"
#include "model/DrawSplit.h"
#include "model/SolarDistributionLoop.h"

namespace tervalo::runner {

namespace {

double pipeStoredHeat(const PipeSegment& pipe, const PipeSegmentProperties& properties) {
    return (properties.contentsHeatCapacity * pipe.meanTemperatureIntegrator().state) /
           joulesPerKilowattHour;
}

}  // namespace

PlantSample samplePlantStates(const PlantView& plant) {
    const ModelState& s = plant.state;
    const Parameters& p = plant.parameters;
    const DwellingTypeArray drawFlows =
        splitBuildingDrawOff(dwellingShares(p), p.drawFlowFactor, plant.inputs.buildingDrawFlow);

    PlantSample sample;
    sample.collectorTemperature = s.collector.temperature();
    sample.collectorOutletTemperature = s.collector.outletTemperature();
    sample.loopFlow = s.loop.primaryReturnPipe.heldMassFlow().output();
    sample.pumpCommand = s.pumpControl.heldPumpCommand();
    sample.tapSetpointTemperature = p.tapSetpointTemperature;
    for (int type = 0; type < dwellingTypeCount; ++type) {
        const DwellingUnit& dwelling = s.dwellings[type];
        DwellingSample& out = sample.dwellings[type];
        out.nodeTemperatures = dwelling.tankState().nodeTemperatures;
        out.tapDrawFlow = drawFlows[type];
        out.tapTemperature = mixedTapTemperature(
            dwelling.heldHotFraction(), dwelling.tankOutputs().hotOutletTemperature,
            plant.inputs.coldWaterTemperature, drawFlows[type], p.tapSetpointTemperature);
        out.thermostatOn = dwelling.heldThermostatCommand();
    }
    return sample;
}

void addStoredHeats(const PlantView& plant, PlantSample& sample) {
    const ModelState& s = plant.state;
    const Parameters& p = plant.parameters;
    // The properties the model kept for the parameters in force, when it has
    // stepped with them; the same bits as working them out.
    const PipeSegmentProperties primaryPipe =
        keptPipeSegmentProperties(primaryPipeParameters(p), s.primaryPipeProperties);
    const PipeSegmentProperties branchPipe =
        keptPipeSegmentProperties(branchPipeParameters(p), s.branchPipeProperties);

    sample.collectorStoredHeat =
        ((p.collectorHeatCapacity * p.collectorArea) * s.collector.temperature()) / joulesPerKilowattHour;
    sample.primaryStoredHeat = pipeStoredHeat(s.loop.primarySupplyPipe, primaryPipe) +
                               pipeStoredHeat(s.loop.primaryReturnPipe, primaryPipe);
    for (int type = 0; type < dwellingTypeCount; ++type) {
        const DwellingUnit& dwelling = s.dwellings[type];
        DwellingSample& out = sample.dwellings[type];
        const std::array<double, tankNodeCount>& nodeTemperatures = dwelling.tankState().nodeTemperatures;
        const TankConfig tank = dwellingTankConfig(p, dwellingTypeFields[type]);
        const std::array<double, tankNodeCount> volumes = tankNodeVolumes(tank);
        double heldWater = 0.0;  // sum of V_i T_i, m3 K
        for (int node = 0; node < tankNodeCount; ++node) {
            heldWater += volumes[node] * nodeTemperatures[node];
        }
        out.tankStoredHeat = ((tankWaterDensity * tank.waterHeatCapacity) * heldWater) / joulesPerKilowattHour;
        out.branchStoredHeat = pipeStoredHeat(dwelling.supplyBranchPipe(), branchPipe) +
                               pipeStoredHeat(dwelling.returnBranchPipe(), branchPipe);
    }
}

PlantSample samplePlant(const PlantView& plant) {
    PlantSample sample = samplePlantStates(plant);
    addStoredHeats(plant, sample);
    return sample;
}

}  // namespace tervalo::runner
