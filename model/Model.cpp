#include "model/Model.h"

#include <utility>

#include "core/Units.h"
#include "model/CollectorRecords.h"
#include "model/DrawSplit.h"
#include "model/SolarDistributionLoop.h"

namespace tervalo {

void Model::initialize() noexcept {
    record_.errorStatus = nullptr;
    inputs_ = ExternalInputs{};
    outputs_ = ExternalOutputs{};
    state_.energyMeters = MeterArray{};
    state_.collector.initialize();
    state_.pumpControl.initialize();
    state_.loop.initialize();
    state_.primaryPipeProperties = PipePropertiesCache{};
    state_.branchPipeProperties = PipePropertiesCache{};
    for (DwellingUnit& dwelling : state_.dwellings) {
        dwelling.initialize();
    }
}

namespace {
static_assert(tankBankSize == dwellingTypeCount, "the tanks of all types advance together");

// Every type's tank advanced by one step: all draw-offs, then the solar
// coils together, then the node balances; the configurations and inputs
// built in place, type 1 first (a braced list is evaluated in order).
template <std::size_t... T>
void stepTanksOfTypes(std::array<DwellingUnit, sizeof...(T)>& dwellings, const Parameters& p,
                      const DwellingTypeArray& dwellingDrawFlow, double supplyTemperature,
                      double coldWaterTemperature, const PipeSegmentProperties& branchPipe,
                      std::index_sequence<T...>) {
    const std::array<TankConfig, sizeof...(T)> configs{dwellingTankConfig(p, dwellingTypeFields[T])...};
    const std::array<TankInputs, sizeof...(T)> inputs{dwellings[T].tankInputs(
        p, dwellingTypeFields[T], dwellingDrawFlow[T], supplyTemperature, coldWaterTemperature, branchPipe)...};
    const std::array<TankState*, sizeof...(T)> states{&dwellings[T].steppedTankState()...};
    const std::array<TankOutputs*, sizeof...(T)> outputs{&dwellings[T].steppedTankOutputs()...};
    computeStorageTanks(configs, inputs, states, outputs);
}
}  // namespace

void Model::step() noexcept {
    const Parameters& p = parameters_;
    const ExternalInputs& u = inputs_;
    ModelState& s = state_;

    // Output phase. The host reads after step n the meters of steps 1 to n-1.
    publishMeters(s.energyMeters, outputs_);

    // The same shares split the draw-off now and the primary supply flow at the update.
    const DwellingTypeArray shares = dwellingShares(p);
    const DwellingTypeArray dwellingDrawFlow =
        splitBuildingDrawOff(shares, p.drawFlowFactor, u.buildingDrawFlow);

    const double collectorOutletTemperature = s.collector.outletTemperature();
    const double collectorFlow = s.collector.heldFlow();

    // Worked out again only when the host has changed a pipe parameter.
    const PipeSegmentProperties& primaryPipe =
        cachedPipeSegmentProperties(primaryPipeParameters(p), s.primaryPipeProperties);
    const PipeSegmentProperties& branchPipe =
        cachedPipeSegmentProperties(branchPipeParameters(p), s.branchPipeProperties);
    const double supplyTemperature =
        s.loop.primarySupplyPipe.output(collectorOutletTemperature, u.outdoorTemperature, primaryPipe);

    // The four tanks advance together; each is what evaluateTank would make of it.
    stepTanksOfTypes(s.dwellings, p, dwellingDrawFlow, supplyTemperature, u.coldWaterTemperature, branchPipe,
                     std::make_index_sequence<dwellingTypeCount>{});
    for (int type = 0; type < dwellingTypeCount; ++type) {
        s.dwellings[type].evaluateTankThermostat(p, dwellingTypeFields[type]);
    }

    std::array<double, dwellingTypeCount> returnFlows{};
    std::array<double, dwellingTypeCount> returnTemperatures{};
    for (int type = 0; type < dwellingTypeCount; ++type) {
        returnTemperatures[type] = s.dwellings[type].evaluateReturnBranch(branchPipe);
        returnFlows[type] = s.dwellings[type].returnBranchPipe().outputs().flow;
    }
    const double loopReturnTemperature = mixReturnTemperature(returnFlows, returnTemperatures);

    const SolarPumpControlOutputs pump = s.pumpControl.evaluate(
        collectorOutletTemperature, loopReturnTemperature, p.collectorSpecificFlow, p.collectorArea);

    for (int type = 0; type < dwellingTypeCount; ++type) {
        s.dwellings[type].evaluateTapValve(u.coldWaterTemperature, dwellingDrawFlow[type],
                                           p.tapSetpointTemperature);
    }

    MeterInputs meterInputs;
    for (int type = 0; type < dwellingTypeCount; ++type) {
        meterInputs.dwellings[type] = scaleByDwellingCount(
            s.dwellings[type].meterQuantities(), p.*dwellingTypeFields[type].dwellingCount);
    }

    const CollectorHeatBalance balance =
        s.collector.heatBalance(collectorWeather(u), collectorParameters(p));

    const double collectorInletTemperature =
        s.loop.primaryReturnPipe.output(loopReturnTemperature, u.outdoorTemperature, primaryPipe);

    // Heat carried off the collector, with this step's return pipe outlet as
    // the collector inlet (the balance above uses the held one).
    meterInputs.collectorPower =
        ((collectorFlow * p.solarFluidHeatCapacity) *
         (collectorOutletTemperature - collectorInletTemperature)) *
        wattsToKilojoulesPerHour;
    meterInputs.primarySupplyLossPower = s.loop.primarySupplyPipe.outputs().heatLossPower;
    meterInputs.primaryReturnLossPower = s.loop.primaryReturnPipe.outputs().heatLossPower;
    meterInputs.irradianceTotal = u.irradianceTotal;
    accumulateMeters(computeMeterPowers(meterInputs), s.energyMeters);

    updatePhase(shares, collectorOutletTemperature, collectorFlow, loopReturnTemperature,
                pump.loopFlow, pump.pumpCommand, balance.temperatureRate, collectorInletTemperature);
}

void Model::updatePhase(const DwellingTypeArray& shares, double collectorOutletTemperature,
                        double collectorFlow, double loopReturnTemperature, double loopFlow,
                        double pumpCommand, double collectorTemperatureRate,
                        double collectorInletTemperature) noexcept {
    ModelState& s = state_;
    // Every update reads this step's output-phase values and its own held
    // value only, so their order does not matter.
    const double primarySupplyFlow = s.loop.primarySupplyPipe.outputs().flow;
    s.loop.primarySupplyPipe.update(collectorOutletTemperature, collectorFlow);
    for (int type = 0; type < dwellingTypeCount; ++type) {
        s.dwellings[type].update(shares[type] * primarySupplyFlow);
    }
    const double primaryReturnFlow = s.loop.primaryReturnPipe.outputs().flow;
    s.loop.primaryReturnPipe.update(loopReturnTemperature, loopFlow);
    s.collector.update(collectorTemperatureRate, collectorInletTemperature, primaryReturnFlow);
    s.pumpControl.update(pumpCommand);
}

}  // namespace tervalo
