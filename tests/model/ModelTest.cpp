// The complete step of the installation, through the re-entrant model type:
// the held values that carry a pump decision around the loop, the tanks'
// energy against their meters, the independence of model instances and a
// saved state put back.
#include "model/Model.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "support/Bits.h"
#include "support/LoadedLibrary.h"
#include "support/Scenario.h"

namespace tervalo {
namespace {

using tervalo::testing::bits;

using testing::scenarioInputs;
using testing::stepsPerDay;

constexpr double kilowattHour = 3.6e6;  // J

void stepScenario(ModelInstance& instance, long step) {
    instance.inputs = scenarioInputs(step);
    instance.model.step();
}

TEST(Model, APumpDecisionTravelsAroundTheLoopOnePipePerStep) {
    // From a fresh start the relays switch the pump on in step 1.
    ModelInstance instance;
    instance.model.initialize();
    const ModelState& s = instance.model.state();
    struct Held {
        double primaryReturn, collector, primarySupply, supplyBranch, returnBranch;
    };
    std::vector<Held> held;
    for (long step = 0; step < 8; ++step) {
        instance.inputs.outdoorTemperature = 10.0;
        instance.inputs.coldWaterTemperature = 10.0;
        instance.model.step();
        if (step == 0) {
            EXPECT_EQ(s.pumpControl.heldPumpCommand(), 1.0);
        }
        held.push_back({s.loop.primaryReturnPipe.heldMassFlow().output(), s.collector.heldFlow(),
                        s.loop.primarySupplyPipe.heldMassFlow().output(),
                        s.dwellings[1].supplyBranchPipe().heldMassFlow().output(),
                        s.dwellings[1].returnBranchPipe().heldMassFlow().output()});
    }
    // Held after step k (1-based): the flow that the pipe carries in step k + 1.
    const double loopFlow = 0.5177777777777778;
    EXPECT_EQ(held[0].primaryReturn, 0.0);
    EXPECT_EQ(bits(held[1].primaryReturn), bits(loopFlow));
    EXPECT_EQ(held[1].collector, 0.0);
    EXPECT_EQ(bits(held[2].collector), bits(loopFlow));
    EXPECT_EQ(held[2].primarySupply, 0.0);
    EXPECT_EQ(bits(held[3].primarySupply), bits(loopFlow));
    EXPECT_EQ(held[3].supplyBranch, 0.0);
    EXPECT_EQ(bits(held[4].supplyBranch), bits((70.0 / 3500.0) * loopFlow));
    EXPECT_EQ(held[4].returnBranch, 0.0);
    EXPECT_EQ(bits(held[5].returnBranch), bits((70.0 / 3500.0) * loopFlow));
}

TEST(Model, APipeReloadsItsMeanTemperatureWhenItsFlowStarts) {
    ModelInstance instance;
    instance.model.initialize();
    const ModelState& s = instance.model.state();
    // Step in which each pipe first carries the flow decided in step 1.
    const struct {
        const PipeSegment* pipe;
        long firstFlowingStep;
    } pipes[] = {{&s.loop.primaryReturnPipe, 3},
                 {&s.loop.primarySupplyPipe, 5},
                 {&s.dwellings[2].supplyBranchPipe(), 6},
                 {&s.dwellings[2].returnBranchPipe(), 7}};
    for (long step = 1; step <= 7; ++step) {
        instance.inputs.outdoorTemperature = 5.0;
        instance.inputs.coldWaterTemperature = 10.0;
        instance.inputs.irradianceTotal = 700.0;
        instance.inputs.incidenceAngle = 20.0;
        instance.model.step();
        for (const auto& entry : pipes) {
            if (step == entry.firstFlowingStep) {
                EXPECT_GT(entry.pipe->outputs().flow, 0.0);
                EXPECT_EQ(entry.pipe->outputs().flowingIndicator, 1.0);
                // Reloaded with this step's inlet temperature, which the update held.
                EXPECT_EQ(bits(entry.pipe->meanTemperature()),
                          bits(entry.pipe->heldInletTemperature().output()))
                    << "step " << step;
            } else if (step < entry.firstFlowingStep) {
                EXPECT_EQ(entry.pipe->outputs().flow, 0.0) << "step " << step;
            }
        }
    }
}

TEST(Model, TimeStepParameterMovesPipesAndTanksButNotTheIntegrators) {
    ModelInstance normal;
    ModelInstance halved;
    halved.parameters.timeStep = 30.0;
    normal.model.initialize();
    halved.model.initialize();
    for (long step = 0; step < 2; ++step) {
        stepScenario(normal, 600 + step);
        stepScenario(halved, 600 + step);
    }
    // At standstill the pipes' rate does not involve the step length, and the
    // integrators add 60 s of it whatever timeStep says.
    const PipeSegment& a = normal.model.state().loop.primarySupplyPipe;
    const PipeSegment& b = halved.model.state().loop.primarySupplyPipe;
    EXPECT_EQ(bits(a.meanTemperatureIntegrator().state), bits(b.meanTemperatureIntegrator().state));
    EXPECT_EQ(bits(normal.model.state().collector.temperature()),
              bits(halved.model.state().collector.temperature()));
    // The tanks balance their nodes over timeStep.
    EXPECT_NE(normal.model.state().dwellings[0].tankState().nodeTemperatures[3],
              halved.model.state().dwellings[0].tankState().nodeTemperatures[3]);
}

// The pipes keep their properties between steps; a parameter the host writes
// between two steps must still act in the very next one, for the primary and
// for the branch pipes.
TEST(Model, APipeParameterChangedBetweenStepsActsInTheNextStep) {
    ModelInstance instance;
    instance.model.initialize();
    for (long step = 0; step < 720; ++step) {
        stepScenario(instance, step);
    }
    instance.parameters.primaryPipeInsulationThickness = 0.01;
    instance.parameters.branchPipeLength = 12.0;
    instance.parameters.pipeInsulationConductivity = 0.05;

    struct Held {
        const PipeSegment* pipe;
        double ambientTemperature;
        PipeSegmentParameters parameters;
        double inlet, flow, mean, outlet;
    };
    const ModelState& s = instance.model.state();
    const ExternalInputs next = scenarioInputs(720);
    std::vector<Held> pipes = {
        {&s.loop.primarySupplyPipe, next.outdoorTemperature, primaryPipeParameters(instance.parameters)},
        {&s.dwellings[1].supplyBranchPipe(), branchPipeAmbientTemperature, branchPipeParameters(instance.parameters)}};
    for (Held& held : pipes) {
        held.inlet = held.pipe->heldInletTemperature().output();
        held.flow = held.pipe->heldMassFlow().output();
        held.mean = held.pipe->heldMeanTemperature().output();
        held.outlet = held.pipe->heldOutletTemperature().output();
    }
    stepScenario(instance, 720);

    for (const Held& held : pipes) {
        PipeSegmentOutputs expected;
        computePipeSegment(held.inlet, held.flow, held.ambientTemperature, held.mean, held.outlet, expected,
                           computePipeSegmentProperties(held.parameters));
        EXPECT_EQ(bits(held.pipe->outputs().heatLossPower), bits(expected.heatLossPower));
        EXPECT_EQ(bits(held.pipe->outputs().temperatureRate), bits(expected.temperatureRate));
    }
}

// Heat held by a tank above 0 degC, J.
double storedHeat(const std::array<double, tankNodeCount>& temperatures, double volume,
                  double heatCapacity) {
    double heat = 0.0;
    for (double temperature : temperatures) {
        heat += tankWaterDensity * heatCapacity * (volume / tankNodeCount) * temperature;
    }
    return heat;
}

// A few days of the scenario, with what the tank balance needs on the way.
struct ScenarioRun {
    explicit ScenarioRun(const testing::ScenarioDay& day, long days) {
        instance.model.initialize();
        const ModelState& s = instance.model.state();
        const Parameters& p = instance.parameters;
        bool pumpWasOn = false;
        std::array<bool, dwellingTypeCount> thermostatWasOn{};
        for (long step = 0; step < days * stepsPerDay; ++step) {
            instance.inputs = scenarioInputs(step, day);
            // Bound of the heat that the draw-off's plug flow moves beyond what
            // the draw meter counts (see TankHeatFollowsItsMeters).
            for (int type = 0; type < dwellingTypeCount; ++type) {
                const DwellingUnit& dwelling = s.dwellings[type];
                const double nodeVolume = p.*dwellingTypeFields[type].tankVolume / tankNodeCount;
                const double drawFlow = dwelling.heldHotFraction() *
                                        splitBuildingDrawOff(dwellingShares(p), p.drawFlowFactor,
                                                             instance.inputs.buildingDrawFlow)[type];
                const double slug =
                    drawFlow * p.timeStep / tankWaterDensity + dwelling.heldDrawCarryOver();
                double coldest = instance.inputs.coldWaterTemperature;
                double warmest = coldest;
                const std::array<double, tankNodeCount>& nodes = dwelling.tankState().nodeTemperatures;
                for (double temperature : nodes) {
                    coldest = std::min(coldest, temperature);
                    warmest = std::max(warmest, temperature);
                }
                slugWithinNode = slugWithinNode && slug <= nodeVolume;
                plugFlowBound[type] += tankWaterDensity * p.waterHeatCapacity * slug *
                                       (slug / nodeVolume) * (tankNodeCount - 1) *
                                       (warmest - coldest + 1.0);
            }
            instance.model.step();
            const bool pumpOn = s.pumpControl.heldPumpCommand() > 0.0;
            pumpSwitches += pumpOn != pumpWasOn ? 1 : 0;
            pumpWasOn = pumpOn;
            for (int type = 0; type < dwellingTypeCount; ++type) {
                const bool on = s.dwellings[type].thermostatRelay().on;
                thermostatSwitches[type] += on != thermostatWasOn[type] ? 1 : 0;
                thermostatWasOn[type] = on;
            }
        }
    }

    const MeterArray& meters() const { return instance.model.state().energyMeters; }

    // Heat gained by one dwelling's tank since the initial temperatures, J.
    double tankHeatGain(int type) const {
        const Parameters& p = instance.parameters;
        const double volume = p.*dwellingTypeFields[type].tankVolume;
        return storedHeat(instance.model.state().dwellings[type].tankState().nodeTemperatures,
                          volume, p.waterHeatCapacity) -
               storedHeat(initialTankTemperatures, volume, p.waterHeatCapacity);
    }

    // The four tank meters of one dwelling, J.
    double meteredTankHeat(int type) const {
        const MeterArray& m = meters();
        const double count = instance.parameters.*dwellingTypeFields[type].dwellingCount;
        return (((m[4 * type + 0] + m[4 * type + 1]) + m[4 * type + 2]) + m[4 * type + 3]) /
               count * kilowattHour;
    }

    ModelInstance instance;
    int pumpSwitches = 0;
    std::array<int, dwellingTypeCount> thermostatSwitches{};
    std::array<double, dwellingTypeCount> plugFlowBound{};  // J
    bool slugWithinNode = true;
};

class ModelScenario : public ::testing::Test {
protected:
    static constexpr long days = 4;

    static void SetUpTestSuite() { run_ = std::make_unique<ScenarioRun>(testing::ScenarioDay{}, days); }
    static void TearDownTestSuite() { run_.reset(); }

    static std::unique_ptr<ScenarioRun> run_;
};

std::unique_ptr<ScenarioRun> ModelScenario::run_;

TEST_F(ModelScenario, PumpAndThermostatsCycle) {
    EXPECT_GE(run_->pumpSwitches, 2 * days);
    for (int type = 0; type < dwellingTypeCount; ++type) {
        EXPECT_GE(run_->thermostatSwitches[type], 2) << "type " << type + 1;
    }
}

TEST_F(ModelScenario, EnergiesHaveTheirPhysicalSigns) {
    const MeterArray& m = run_->meters();
    for (int type = 0; type < dwellingTypeCount; ++type) {
        EXPECT_LT(m[tankChannel(type, TankMeter::draw)], 0.0) << "draw, type " << type + 1;
        EXPECT_GT(m[tankChannel(type, TankMeter::solar)], 0.0) << "solar, type " << type + 1;
        EXPECT_GT(m[tankChannel(type, TankMeter::backup)], 0.0) << "backup, type " << type + 1;
        EXPECT_LT(m[tankChannel(type, TankMeter::loss)], 0.0) << "loss, type " << type + 1;
        // Delivered can fall short of the demand, never exceed it beyond rounding.
        EXPECT_LE(m[tapDeliveredChannel(type)], m[tapDemandChannel(type)] * (1.0 + 1e-12))
            << "taps, type " << type + 1;
        EXPECT_GT(m[tapDeliveredChannel(type)], 0.0);
    }
    EXPECT_GT(m[Channel::collectorEnergy], 0.0);
    EXPECT_GT(m[Channel::pipeLossEnergy], 0.0);
    // The collector's heat covers the coils' heat and the pipe losses.
    EXPECT_GT(m[Channel::collectorEnergy], m[Channel::tankSolarEnergyTotal]);
    EXPECT_GT(m[Channel::irradiationPerArea], 0.0);
}

TEST_F(ModelScenario, TankHeatFollowsItsMeters) {
    // The solar coil, the node-3 element and the losses change a tank's heat
    // by exactly what their meters count, and mixing conserves heat. The
    // draw meter counts the drawn mass at the top temperature, while the plug
    // flow passes each node the water that the node below has just taken:
    // each step that moves a slug s through nodes of volume V moves heat
    // rho c s (s/V)(T' - T) more per node boundary, with |T' - T| no more
    // than the spread of the tank's and the mains' temperatures. The
    // tolerance is the sum of that bound over the run (plus 1 K of spread for
    // rounding); it stays near a hundredth of the drawn heat (below a tenth is checked), so a missing or
    // doubled term of any meter would still show.
    ASSERT_TRUE(run_->slugWithinNode);
    for (int type = 0; type < dwellingTypeCount; ++type) {
        const double drawnHeat = -run_->meters()[4 * type] /
                                 (run_->instance.parameters.*dwellingTypeFields[type].dwellingCount) *
                                 kilowattHour;
        EXPECT_LT(run_->plugFlowBound[type], 0.1 * drawnHeat) << "type " << type + 1;
        EXPECT_NEAR(run_->tankHeatGain(type), run_->meteredTankHeat(type), run_->plugFlowBound[type])
            << "type " << type + 1;
    }
}

TEST(Model, WithoutDrawOffTankHeatMatchesItsMetersToRounding) {
    // Left are the rounding errors: about 1e-16 of the ~1e7 J held per node
    // for each of the ~20 operations of a step, some 1e-4 J over the run; one
    // step of a missing term would be kilojoules.
    constexpr double rounding = 0.01;  // J per dwelling
    testing::ScenarioDay day;
    day.peakDrawFlow = 0.0;
    const ScenarioRun run(day, 3);
    for (int type = 0; type < dwellingTypeCount; ++type) {
        EXPECT_GT(run.meters()[4 * type + 2], 0.0) << "backup, type " << type + 1;
        EXPECT_NEAR(run.tankHeatGain(type), run.meteredTankHeat(type), rounding)
            << "type " << type + 1;
    }
}

TEST(Model, InstancesAreIndependentAndMatchTheLibrary) {
    constexpr long steps = 2 * stepsPerDay;
    ModelInstance alone;
    ModelInstance first;
    ModelInstance second;
    second.parameters.collectorArea = 30.0;  // a different installation beside it
    ModelInstance third;
    alone.model.initialize();
    first.model.initialize();
    second.model.initialize();
    third.model.initialize();
    testing::LoadedLibrary library;
    library.initialize();
    for (long step = 0; step < steps; ++step) {
        stepScenario(alone, step);
        // Two instances stepped alternately with a third that differs.
        stepScenario(first, step);
        stepScenario(second, step);
        stepScenario(third, step);
        *library.U = scenarioInputs(step);
        library.step();
    }
    const MeterArray& reference = alone.model.state().energyMeters;
    for (std::size_t channel = 0; channel < meterCount; ++channel) {
        EXPECT_EQ(bits(first.model.state().energyMeters[channel]), bits(reference[channel]));
        EXPECT_EQ(bits(third.model.state().energyMeters[channel]), bits(reference[channel]));
        EXPECT_EQ(bits(alone.outputs.*outputChannelTable[channel].field),
                  bits(library.Y->*outputChannelTable[channel].field))
            << outputChannelTable[channel].name;
    }
    EXPECT_NE(second.model.state().energyMeters[Channel::collectorEnergy], reference[Channel::collectorEnergy]);
}

TEST(Model, ARestoredStateRepeatsTheStepsThatFollowedItsSave) {
    // Saved at noon, with the pump running and the tanks charging; restored
    // into the same instance and into one with another history, which shows
    // that the state holds everything a step carries over.
    constexpr long saveStep = stepsPerDay / 2;
    constexpr long replaySteps = 240;
    ModelInstance original;
    ModelInstance other;
    original.model.initialize();
    other.model.initialize();
    for (long step = 0; step < saveStep; ++step) {
        stepScenario(original, step);
        stepScenario(other, step + 3 * stepsPerDay / 4);  // an evening's history instead
    }
    const ModelState saved = original.model.state();
    std::vector<ExternalOutputs> first;
    for (long step = saveStep; step < saveStep + replaySteps; ++step) {
        stepScenario(original, step);
        first.push_back(original.outputs);
    }
    original.model.restoreState(saved);
    other.model.restoreState(saved);
    for (long i = 0; i < replaySteps; ++i) {
        stepScenario(original, saveStep + i);
        stepScenario(other, saveStep + i);
        for (const OutputChannelInfo& channel : outputChannelTable) {
            ASSERT_EQ(bits(original.outputs.*channel.field), bits(first[i].*channel.field))
                << channel.name << " after " << i + 1 << " steps, same instance";
            ASSERT_EQ(bits(other.outputs.*channel.field), bits(first[i].*channel.field))
                << channel.name << " after " << i + 1 << " steps, other instance";
        }
    }
}

}  // namespace
}  // namespace tervalo
