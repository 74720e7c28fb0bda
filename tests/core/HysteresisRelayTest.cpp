// The relay with hysteresis shared by the pump control and the thermostats.
#include "core/HysteresisRelay.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace tervalo {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The differential relay's band: on at 8 K and above, off at 2 K and below.
constexpr double switchOnValue = 8.0;
constexpr double switchOffValue = 2.0;

struct RelayCase {
    std::string name;
    bool startsOn;    // mode before the evaluation
    double input;     // relay input
    bool expectedOn;  // mode (and output) after the evaluation
};

// Shown by its name in test names and failure messages.
void PrintTo(const RelayCase& c, std::ostream* os) { *os << c.name; }

class HysteresisRelayTransition : public ::testing::TestWithParam<RelayCase> {};

TEST_P(HysteresisRelayTransition, NewModeIsTheOutputOfTheSameEvaluation) {
    const RelayCase& c = GetParam();
    HysteresisRelay relay;
    relay.on = c.startsOn;
    const double output = relay.evaluate(c.input, switchOnValue, switchOffValue);
    EXPECT_EQ(relay.on, c.expectedOn);
    EXPECT_EQ(output, c.expectedOn ? 1.0 : 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HysteresisRelayTransition,
    ::testing::Values(RelayCase{"offAtSwitchOnTurnsOn", false, 8.0, true},
                      RelayCase{"offJustBelowSwitchOnStaysOff", false, 7.99, false},
                      RelayCase{"offInBandStaysOff", false, 5.0, false},
                      RelayCase{"offAtSwitchOffStaysOff", false, 2.0, false},
                      RelayCase{"offNanStaysOff", false, nan, false},
                      RelayCase{"offPlusInfinityTurnsOn", false, inf, true},
                      RelayCase{"onAtSwitchOffTurnsOff", true, 2.0, false},
                      RelayCase{"onJustAboveSwitchOffStaysOn", true, 2.01, true},
                      RelayCase{"onInBandStaysOn", true, 5.0, true},
                      RelayCase{"onAtSwitchOnStaysOn", true, 8.0, true},
                      RelayCase{"onNanStaysOn", true, nan, true},
                      RelayCase{"onMinusInfinityTurnsOff", true, -inf, false}),
    [](const auto& info) { return info.param.name; });

TEST(HysteresisRelay, SwitchOnTestComesFirst) {
    // With the switch-off value above the switch-on value an input can meet
    // both tests; the switch-on test decides, from either mode.
    for (const bool startsOn : {false, true}) {
        HysteresisRelay relay;
        relay.on = startsOn;
        EXPECT_EQ(relay.evaluate(5.0, 4.0, 6.0), 1.0) << "startsOn " << startsOn;
        EXPECT_TRUE(relay.on);
    }
}

TEST(HysteresisRelay, ModeCarriesAcrossEvaluations) {
    HysteresisRelay relay;
    EXPECT_FALSE(relay.on);
    EXPECT_EQ(relay.evaluate(5.0, switchOnValue, switchOffValue), 0.0);
    EXPECT_EQ(relay.evaluate(9.0, switchOnValue, switchOffValue), 1.0);
    EXPECT_EQ(relay.evaluate(5.0, switchOnValue, switchOffValue), 1.0);
    EXPECT_EQ(relay.evaluate(nan, switchOnValue, switchOffValue), 1.0);
    EXPECT_EQ(relay.evaluate(1.0, switchOnValue, switchOffValue), 0.0);
    EXPECT_EQ(relay.evaluate(5.0, switchOnValue, switchOffValue), 0.0);
}

}  // namespace
}  // namespace tervalo
