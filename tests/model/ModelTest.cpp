// The complete step of the installation, through the re-entrant model type:
// the held values that carry a pump decision around the loop, the tanks'
// energy against their meters, and the independence of model instances.
#include "model/Model.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "support/LoadedLibrary.h"
#include "support/Scenario.h"

namespace tervalo {
namespace {

using testing::scenarioInputs;
using testing::stepsPerDay;

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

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
    std::vector<bool> returnBranchReloaded;
    for (long step = 0; step < 8; ++step) {
        instance.inputs.outdoorTemperature = 10.0;
        instance.inputs.coldWaterTemperature = 10.0;
        instance.model.step();
        held.push_back({s.loop.primaryReturnPipe.heldMassFlow().output(), s.collector.heldFlow(),
                        s.loop.primarySupplyPipe.heldMassFlow().output(),
                        s.dwellings[1].supplyBranchPipe().heldMassFlow().output(),
                        s.dwellings[1].returnBranchPipe().heldMassFlow().output()});
    }
    EXPECT_EQ(s.pumpControl.heldPumpCommand(), 1.0);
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

// Heat held by one dwelling's tank above 0 degC, J.
double storedHeat(const ModelInstance& instance, int type) {
    const TankState& tank = instance.model.state().dwellings[type].tankState();
    const double volume = instance.parameters.*dwellingTypeFields[type].tankVolume;
    double heat = 0.0;
    for (double temperature : tank.nodeTemperatures) {
        heat += tankWaterDensity * instance.parameters.waterHeatCapacity * (volume / tankNodeCount) *
                temperature;
    }
    return heat;
}

double storedHeat(const std::array<double, tankNodeCount>& temperatures, double volume,
                  double heatCapacity) {
    double heat = 0.0;
    for (double temperature : temperatures) {
        heat += tankWaterDensity * heatCapacity * (volume / tankNodeCount) * temperature;
    }
    return heat;
}

class ModelScenario : public ::testing::Test {
protected:
    static constexpr long days = 4;

    static void SetUpTestSuite() {
        instance_ = std::make_unique<ModelInstance>();
        instance_->model.initialize();
        const ModelState& s = instance_->model.state();
        bool pumpWasOn = false;
        std::array<bool, dwellingTypeCount> thermostatWasOn{};
        for (long step = 0; step < days * stepsPerDay; ++step) {
            stepScenario(*instance_, step);
            const bool pumpOn = s.pumpControl.heldPumpCommand() > 0.0;
            pumpSwitches_ += pumpOn != pumpWasOn ? 1 : 0;
            pumpWasOn = pumpOn;
            for (int type = 0; type < dwellingTypeCount; ++type) {
                const bool on = s.dwellings[type].thermostatRelay().on;
                thermostatSwitches_[type] += on != thermostatWasOn[type] ? 1 : 0;
                thermostatWasOn[type] = on;
            }
        }
    }

    static void TearDownTestSuite() { instance_.reset(); }

    static const MeterArray& meters() { return instance_->model.state().energyMeters; }

    static std::unique_ptr<ModelInstance> instance_;
    static int pumpSwitches_;
    static std::array<int, dwellingTypeCount> thermostatSwitches_;
};

std::unique_ptr<ModelInstance> ModelScenario::instance_;
int ModelScenario::pumpSwitches_ = 0;
std::array<int, dwellingTypeCount> ModelScenario::thermostatSwitches_{};

TEST_F(ModelScenario, PumpAndThermostatsCycle) {
    EXPECT_GE(pumpSwitches_, 2 * days);
    for (int type = 0; type < dwellingTypeCount; ++type) {
        EXPECT_GE(thermostatSwitches_[type], 2) << "type " << type + 1;
    }
}

TEST_F(ModelScenario, EnergiesHaveTheirPhysicalSigns) {
    const MeterArray& m = meters();
    for (int type = 0; type < dwellingTypeCount; ++type) {
        EXPECT_LT(m[4 * type + 0], 0.0) << "draw, type " << type + 1;
        EXPECT_GT(m[4 * type + 1], 0.0) << "solar, type " << type + 1;
        EXPECT_GT(m[4 * type + 2], 0.0) << "backup, type " << type + 1;
        EXPECT_LT(m[4 * type + 3], 0.0) << "loss, type " << type + 1;
        // Delivered can fall short of the demand, never exceed it beyond rounding.
        EXPECT_LE(m[18 + type], m[22 + type] * (1.0 + 1e-12)) << "taps, type " << type + 1;
        EXPECT_GT(m[18 + type], 0.0);
    }
    EXPECT_GT(m[16], 0.0);  // collector
    EXPECT_GT(m[17], 0.0);  // pipe losses
    EXPECT_GT(m[16], m[29]);  // the collector's heat covers the coils' heat and the pipe losses
    EXPECT_GT(m[32], 0.0);
}

TEST_F(ModelScenario, TankHeatFollowsItsMeters) {
    // Every joule that enters or leaves a tank passes through one of its four
    // meters: the draw-off (one slug per step at the top temperature, since
    // the draws stay below a node's volume), the solar coil, the node-3
    // element and the losses; mixing conserves heat. What remains is
    // rounding: about 1e-16 of the ~1e7 J held per node for each of the ~20
    // operations of a step, some 1e-4 J over the run, far below the
    // tolerance of 0.01 J, while one step of a missing or doubled term is
    // kilojoules.
    constexpr double rounding = 0.01;  // J per dwelling
    const MeterArray& m = meters();
    const Parameters& p = instance_->parameters;
    for (int type = 0; type < dwellingTypeCount; ++type) {
        const double count = p.*dwellingTypeFields[type].dwellingCount;
        const double metered =
            (((m[4 * type + 0] + m[4 * type + 1]) + m[4 * type + 2]) + m[4 * type + 3]) / count *
            kilowattHour;
        const double initial = storedHeat(initialTankTemperatures,
                                          p.*dwellingTypeFields[type].tankVolume,
                                          p.waterHeatCapacity);
        EXPECT_EQ(instance_->model.state().dwellings[type].heldDrawCarryOver(), 0.0);
        EXPECT_NEAR(storedHeat(*instance_, type) - initial, metered, rounding) << "type " << type + 1;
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
            << "channel " << channel;
    }
    EXPECT_NE(second.model.state().energyMeters[16], reference[16]);
}

}  // namespace
}  // namespace tervalo
