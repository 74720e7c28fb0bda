// One dwelling over a few steps: the loops that close through held values
// (draw-off through the valve's hot fraction, backup through the thermostat
// command, draw volume carried into the next step).
#include "model/DwellingUnit.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "model/ParameterTable.h"
#include "model/SolarDistributionLoop.h"
#include "support/Bits.h"

namespace tervalo {
namespace {

using tervalo::testing::bits;

constexpr int typeOne = 0;
constexpr double coldWater = 10.0;        // degC
constexpr double supplyTemperature = 40.0;  // degC

class DwellingUnitTest : public ::testing::Test {
protected:
    void SetUp() override { dwelling.initialize(); }

    // One step of the dwelling as the model runs it, without solar flow.
    void step(double dwellingDrawFlow, double coldWaterTemperature = coldWater) {
        const PipeSegmentProperties branch = computePipeSegmentProperties(branchPipeParameters(parameters));
        dwelling.evaluateTank(parameters, dwellingTypeFields[typeOne], dwellingDrawFlow,
                              supplyTemperature, coldWaterTemperature, branch);
        dwelling.evaluateReturnBranch(branch);
        dwelling.evaluateTapValve(coldWaterTemperature, dwellingDrawFlow,
                                  parameters.tapSetpointTemperature);
        dwelling.update(0.0);
    }

    Parameters parameters = defaultParameters();
    DwellingUnit dwelling;
};

TEST_F(DwellingUnitTest, TheTankIsDrawnWithLastStepsHotFraction) {
    const double drawFlow = 0.00875;  // kg/s, type 1 at 3600 l/h for the building
    step(drawFlow);
    EXPECT_EQ(dwelling.tankDrawOffFlow(), 0.0);
    EXPECT_EQ(dwelling.tankOutputs().drawHeatFlow, 0.0);
    // Top at about 60 degC: (50 - 10) / (T - 10), a little above 0.8.
    const double hotFraction = dwelling.valveOutputs().hotFraction;
    EXPECT_NEAR(hotFraction, 0.8, 1e-4);
    EXPECT_GT(dwelling.valveOutputs().demandTapPower, 0.0);

    step(drawFlow);
    EXPECT_EQ(bits(dwelling.tankDrawOffFlow()), bits(drawFlow * hotFraction));
    EXPECT_LT(dwelling.tankOutputs().drawHeatFlow, 0.0);
}

TEST_F(DwellingUnitTest, TheThermostatHeatsFromTheNextStep) {
    parameters.backupSetpointTemperature1 = 70.0;  // the 60 degC top is 10 K short
    step(0.0);
    EXPECT_TRUE(dwelling.thermostatRelay().on);
    EXPECT_EQ(dwelling.tankOutputs().backupHeatFlow, 0.0);
    step(0.0);
    EXPECT_EQ(dwelling.tankOutputs().backupHeatFlow, 5400.0);  // 1500 W on node 3

    parameters.backupSetpointTemperature1 = 40.0;  // now the top is well above it
    step(0.0);
    EXPECT_FALSE(dwelling.thermostatRelay().on);
    EXPECT_EQ(dwelling.tankOutputs().backupHeatFlow, 5400.0);
    step(0.0);
    EXPECT_EQ(dwelling.tankOutputs().backupHeatFlow, 0.0);
}

TEST_F(DwellingUnitTest, AVolumeNotDisplacedIsDisplacedInTheNextStep) {
    parameters.tapSetpointTemperature = 80.0;     // above the tank: the valve takes it all
    parameters.backupSetpointTemperature1 = 0.0;  // no backup heat in the way
    step(3.0);
    EXPECT_EQ(dwelling.valveOutputs().hotFraction, 1.0);
    // 0.18 m3 asked of a 0.2 m3 tank: three quarters pass, 0.03 m3 wait.
    step(3.0);
    EXPECT_NEAR(dwelling.heldDrawCarryOver(), 0.03, 1e-15);
    EXPECT_NEAR(dwelling.tankState().nodeTemperatures[0], coldWater, 0.01);
    // No draw now, but the carried 0.03 m3 still enters: warmer mains water
    // fills 0.03 of the bottom node's 0.05 m3, rises through the nodes and,
    // warmer than the water above it, mixes through the whole tank.
    constexpr double warmerMains = 30.0;
    step(0.0, warmerMains);
    EXPECT_EQ(dwelling.tankDrawOffFlow(), 0.0);
    EXPECT_EQ(dwelling.heldDrawCarryOver(), 0.0);
    for (double temperature : dwelling.tankState().nodeTemperatures) {
        EXPECT_GT(temperature, 15.0);
    }
}

}  // namespace
}  // namespace tervalo
