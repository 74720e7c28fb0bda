#include "hydraulics/TapMixingValve.h"
#include "support/Bits.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace tervalo {
namespace {

using tervalo::testing::bits;

constexpr double quietNaN = std::numeric_limits<double>::quiet_NaN();

// The powers are quoted to 0.1 kJ/h but are exact up to the rounding of a
// few products; this is far below any quoted digit.
constexpr double powerTolerance = 1e-9;  // kJ/h

struct ValveCase {
    const char* name;
    double hotTemperature;       // degC
    double coldTemperature;      // degC
    double setpointTemperature;  // degC
    double drawFlow;             // kg/s
    double hotFraction;          // exact, or NaN
    double deliveredTapPower;    // kJ/h, or NaN
    double demandTapPower;       // kJ/h, or NaN
};

// Shown by its name in test names and failure messages.
void PrintTo(const ValveCase& c, std::ostream* os) { *os << c.name; }

class TapMixingValveTest : public ::testing::TestWithParam<ValveCase> {};

void expectPower(double actual, double expected) {
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << actual;
    } else {
        EXPECT_NEAR(actual, expected, powerTolerance);
    }
}

TEST_P(TapMixingValveTest, FractionAndPowers) {
    const ValveCase& c = GetParam();
    TapMixingValveOutputs outputs;
    computeTapMixingValve(c.hotTemperature, c.coldTemperature, c.drawFlow, outputs,
                          c.setpointTemperature);
    if (std::isnan(c.hotFraction)) {
        EXPECT_TRUE(std::isnan(outputs.hotFraction)) << outputs.hotFraction;
    } else {
        EXPECT_EQ(bits(outputs.hotFraction), bits(c.hotFraction)) << outputs.hotFraction;
    }
    expectPower(outputs.deliveredTapPower, c.deliveredTapPower);
    expectPower(outputs.demandTapPower, c.demandTapPower);
}

INSTANTIATE_TEST_SUITE_P(
    Draws, TapMixingValveTest,
    ::testing::Values(
        // Tank above the set temperature: mixed down to 50 degC, both powers 0.01 * 4180 * 40 * 3.6.
        ValveCase{"tankAboveSetpoint", 60.0, 10.0, 50.0, 0.01, 0.8, 6019.2, 6019.2},
        // Tank below it: tank water only, the taps get 45 degC and fall short.
        ValveCase{"tankBelowSetpoint", 45.0, 10.0, 50.0, 0.01, 1.0, 5266.8, 6019.2},
        ValveCase{"setpointBelowCold", 60.0, 15.0, 10.0, 0.01, 0.0, 0.0, -752.4},
        ValveCase{"zeroFlow", 60.0, 10.0, 50.0, 0.0, 0.8, 0.0, 0.0},
        // A negative flow takes the second branch; the mixed temperature is the set temperature.
        ValveCase{"negativeFlow", 60.0, 10.0, 50.0, -0.01, 1.0, -6019.2, -6019.2},
        // Cold warmer than hot: f = 10 / 5, no upper limit, and T_mix = -55 + 100 = 45.
        ValveCase{"coldWarmerThanHot", 50.0, 55.0, 45.0, 0.01, 2.0, -1504.8, -1504.8},
        // 0/0: all of the draw from the tank.
        ValveCase{"allThreeEqual", 40.0, 40.0, 40.0, 0.01, 1.0, 0.0, 0.0},
        ValveCase{"allThreeEqualNoFlow", 40.0, 40.0, 40.0, 0.0, 1.0, 0.0, 0.0},
        // Hot equal to cold: -10 / 0 = -inf is clipped to 0; +10 / 0 is never formed.
        ValveCase{"hotEqualsColdSetpointBelow", 40.0, 40.0, 30.0, 0.01, 0.0, 0.0, -1504.8},
        ValveCase{"hotEqualsColdSetpointAbove", 40.0, 40.0, 50.0, 0.01, 1.0, 0.0, 1504.8},
        // NaN inputs: a NaN comparison takes f = 1, a NaN in the quotient stays NaN.
        ValveCase{"nanHot", quietNaN, 10.0, 50.0, 0.01, 1.0, quietNaN, 6019.2},
        ValveCase{"nanCold", 60.0, quietNaN, 50.0, 0.01, quietNaN, quietNaN, quietNaN},
        ValveCase{"nanSetpoint", 60.0, 10.0, quietNaN, 0.01, 1.0, 7524.0, quietNaN},
        ValveCase{"nanFlow", 60.0, 10.0, 50.0, quietNaN, 1.0, quietNaN, quietNaN}),
    [](const ::testing::TestParamInfo<ValveCase>& info) { return std::string(info.param.name); });

TEST(TapMixingValvePowers, MultiplyFromLeftToRight) {
    // flow * 4180 * (T_mix - T_c) * 3.6 as ((flow * 4180) * dT) * 3.6; taking the constants
    // together first, or dT with 3.6, lands on a neighbouring double.
    TapMixingValveOutputs aboveSetpoint;
    computeTapMixingValve(60.0, 10.0, 0.01, aboveSetpoint, 50.0);
    EXPECT_EQ(bits(aboveSetpoint.deliveredTapPower), 0x40B7833333333334u);  // 6019.2
    EXPECT_EQ(bits(aboveSetpoint.demandTapPower), 0x40B7833333333334u);

    TapMixingValveOutputs belowSetpoint;
    computeTapMixingValve(45.0, 10.0, 0.01, belowSetpoint, 50.0);
    EXPECT_EQ(bits(belowSetpoint.deliveredTapPower), 0x40B492CCCCCCCCCEu);  // 5266.8
    EXPECT_EQ(bits(belowSetpoint.demandTapPower), 0x40B7833333333334u);
}

TEST(TapMixingValvePowers, MixedTemperatureWeighsColdAndHotWater) {
    // T_mix = (1 - f) T_c + f T_h comes out at 50.00000000000001 here, where T_c + f (T_h - T_c)
    // would give 50: delivered and demand are equal only up to that rounding.
    TapMixingValveOutputs outputs;
    computeTapMixingValve(61.1, 12.4, 0.013, outputs, 50.0);
    EXPECT_EQ(bits(outputs.deliveredTapPower), 0x40BCBB765FD8ADADu);  // 7355.462400000001
    EXPECT_EQ(bits(outputs.demandTapPower), 0x40BCBB765FD8ADACu);     // 7355.4624
}

}  // namespace
}  // namespace tervalo
