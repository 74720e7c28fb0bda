// The solar pump control: its two relays, the 130 degC limit, and the loop
// flow formed from the command held one step.
#include "solar/SolarPumpControl.h"
#include "support/Bits.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace tervalo {
namespace {

using tervalo::testing::sameBits;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

constexpr double defaultSpecificFlow = 40.0;  // kg/(h m2)
constexpr double defaultArea = 46.6;          // m2
// (40 x 46.6) / 3600.
constexpr double runningFlow = 0.5177777777777778;  // kg/s

class SolarPumpControlTest : public ::testing::Test {
protected:
    void SetUp() override { control.initialize(); }

    SolarPumpControlOutputs evaluate(double collectorOutlet, double loopReturn) {
        return control.evaluate(collectorOutlet, loopReturn, defaultSpecificFlow, defaultArea);
    }

    // Puts each relay into the given mode with one evaluation far outside
    // both bands; the held command is left at 0.
    void primeRelays(bool differentialOn, bool returnLimitOn) {
        const double loopReturn = returnLimitOn ? 50.0 : 100.0;
        const double collectorOutlet = differentialOn ? loopReturn + 20.0 : loopReturn;
        evaluate(collectorOutlet, loopReturn);
        ASSERT_EQ(control.differentialRelay().on, differentialOn);
        ASSERT_EQ(control.returnLimitRelay().on, returnLimitOn);
    }

    SolarPumpControl control;
};

struct PumpCase {
    std::string name;
    bool differentialStartsOn;  // differential relay mode before the step
    bool returnLimitStartsOn;   // return-limit relay mode before the step
    double collectorOutlet;     // degC
    double loopReturn;          // degC
    bool differentialOn;        // expected differential relay mode
    bool returnLimitOn;         // expected return-limit relay mode
    double pumpCommand;         // expected command of the step, 0 or 1
};

class SolarPumpControlDecision : public SolarPumpControlTest,
                                 public ::testing::WithParamInterface<PumpCase> {};

TEST_P(SolarPumpControlDecision, RelaysAndLimitFormTheCommand) {
    const PumpCase& c = GetParam();
    primeRelays(c.differentialStartsOn, c.returnLimitStartsOn);
    const SolarPumpControlOutputs out = evaluate(c.collectorOutlet, c.loopReturn);
    EXPECT_EQ(control.differentialRelay().on, c.differentialOn);
    EXPECT_EQ(control.returnLimitRelay().on, c.returnLimitOn);
    EXPECT_TRUE(sameBits(out.pumpCommand, c.pumpCommand));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SolarPumpControlDecision,
    ::testing::Values(
        // Differential relay on d = outlet - return, with the return at 50 degC.
        PumpCase{"differenceOfEightSwitchesOn", false, true, 58.0, 50.0, true, true, 1.0},
        PumpCase{"difference7_99StaysOff", false, true, 57.99, 50.0, false, true, 0.0},
        PumpCase{"differenceOfTwoSwitchesOff", true, true, 52.0, 50.0, false, true, 0.0},
        PumpCase{"difference2_01StaysOn", true, true, 52.01, 50.0, true, true, 1.0},
        PumpCase{"differenceInBandKeepsOff", false, true, 55.0, 50.0, false, true, 0.0},
        // Return-limit relay on e = 95 - return, with a large difference.
        PumpCase{"returnOf93SwitchesOn", true, false, 120.0, 93.0, true, true, 1.0},
        PumpCase{"returnOf97SwitchesOff", true, true, 120.0, 97.0, true, false, 0.0},
        PumpCase{"returnOf95KeepsOn", true, true, 120.0, 95.0, true, true, 1.0},
        PumpCase{"returnOf95KeepsOff", true, false, 120.0, 95.0, true, false, 0.0},
        // A NaN return keeps both modes, so a running pump keeps running.
        PumpCase{"nanReturnKeepsOn", true, true, 120.0, nan, true, true, 1.0},
        PumpCase{"nanReturnKeepsOff", false, false, 120.0, nan, false, false, 0.0},
        // The limit term stops the pump whatever the relays say.
        PumpCase{"outletAt130Allows", true, true, 130.0, 50.0, true, true, 1.0},
        PumpCase{"outletAbove130Stops", true, true, 130.001, 50.0, true, true, 0.0},
        PumpCase{"nanOutletStops", true, true, nan, 50.0, true, true, 0.0}),
    [](const auto& info) { return info.param.name; });

TEST_F(SolarPumpControlTest, FirstStepCarriesNoFlow) {
    const SolarPumpControlOutputs out = evaluate(60.0, 40.0);
    EXPECT_TRUE(sameBits(out.pumpCommand, 1.0));
    EXPECT_TRUE(sameBits(out.loopFlow, 0.0));
}

TEST_F(SolarPumpControlTest, LoopFlowFollowsTheCommandOneStepLater) {
    // Step m: the pump is commanded on.
    SolarPumpControlOutputs out = evaluate(60.0, 40.0);
    ASSERT_TRUE(sameBits(out.pumpCommand, 1.0));
    control.update(out.pumpCommand);

    // Step m + 1: the outlet is over the limit, the command drops, but the
    // flow comes from the command of step m.
    out = evaluate(131.0, 40.0);
    ASSERT_TRUE(sameBits(out.pumpCommand, 0.0));
    EXPECT_TRUE(sameBits(out.loopFlow, runningFlow));
    control.update(out.pumpCommand);

    // Step m + 2.
    out = evaluate(60.0, 40.0);
    EXPECT_TRUE(sameBits(out.loopFlow, 0.0));
}

TEST_F(SolarPumpControlTest, ZeroSpecificFlowStopsTheFlowWithTheRelaysOn) {
    SolarPumpControlOutputs out = evaluate(60.0, 40.0);
    control.update(out.pumpCommand);
    out = control.evaluate(60.0, 40.0, 0.0, defaultArea);
    EXPECT_TRUE(sameBits(out.pumpCommand, 1.0));
    EXPECT_TRUE(sameBits(out.loopFlow, 0.0));
}

TEST_F(SolarPumpControlTest, RunningFlowDividesTheProductByTheHour) {
    // (50 x 33.3) / 3600; 50 x (33.3 / 3600) would give 0.46249999999999997.
    control.update(1.0);
    const SolarPumpControlOutputs out = control.evaluate(60.0, 40.0, 50.0, 33.3);
    EXPECT_TRUE(sameBits(out.loopFlow, 0.46249999999999991));
}

TEST_F(SolarPumpControlTest, NanParameterGivesNanFlowEvenWithThePumpOff) {
    // The held command multiplies the flow; it does not select it.
    const SolarPumpControlOutputs out = control.evaluate(60.0, 40.0, nan, defaultArea);
    EXPECT_TRUE(std::isnan(out.loopFlow));
}

TEST_F(SolarPumpControlTest, InitializeSwitchesEverythingOff) {
    control.update(evaluate(60.0, 40.0).pumpCommand);
    ASSERT_TRUE(control.differentialRelay().on);
    control.initialize();
    EXPECT_FALSE(control.differentialRelay().on);
    EXPECT_FALSE(control.returnLimitRelay().on);
    EXPECT_TRUE(sameBits(control.heldPumpCommand(), 0.0));
}

}  // namespace
}  // namespace tervalo
