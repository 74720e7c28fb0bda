#include "storage/BackupHeating.h"
#include "support/Bits.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <string>

namespace tervalo {
namespace {

using tervalo::testing::bits;

using NodeArray = std::array<double, tankNodeCount>;

constexpr NodeArray defaultType1Elements = {0.0, 0.0, 1500.0, 0.0};  // W

struct BackupInputsCase {
    std::string name;
    double heldThermostatCommand;
    double hydronicShare;
    NodeArray elementPowers;  // W
    NodeArray heaterPowers;   // W, expected
    double backupFlow;        // kg/s, expected
};

// Shown by its name in test names and failure messages.
void PrintTo(const BackupInputsCase& c, std::ostream* os) { *os << c.name; }

class BackupInputs : public ::testing::TestWithParam<BackupInputsCase> {};

TEST_P(BackupInputs, SplitTheCommandBetweenElementsAndCoil) {
    const BackupInputsCase& c = GetParam();
    constexpr double setpointTemperature = 60.0;  // degC
    BackupHeating backup;
    computeBackupHeating(c.heldThermostatCommand, c.hydronicShare, c.elementPowers,
                         setpointTemperature, backup);

    for (int i = 0; i < tankNodeCount; ++i) {
        EXPECT_EQ(bits(backup.heaterPowers[i]), bits(c.heaterPowers[i])) << "node " << i + 1;
    }
    EXPECT_EQ(bits(backup.backupFlow), bits(c.backupFlow));
    // The supply temperature is passed whether or not the coil has flow.
    EXPECT_EQ(bits(backup.backupInletTemperature), bits(70.0));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BackupInputs,
    ::testing::Values(
        BackupInputsCase{"ElectricOn", 1.0, 0.0, defaultType1Elements, {0.0, 0.0, 1500.0, 0.0}, 0.0},
        BackupInputsCase{"ElectricOff", 0.0, 0.0, defaultType1Elements, {0.0, 0.0, 0.0, 0.0}, 0.0},
        BackupInputsCase{"HydronicOn", 1.0, 1.0, defaultType1Elements, {0.0, 0.0, 0.0, 0.0},
                         0.2777777777777778},
        BackupInputsCase{"HydronicOff", 0.0, 1.0, defaultType1Elements, {0.0, 0.0, 0.0, 0.0}, 0.0},
        BackupInputsCase{"HalfAndHalf", 1.0, 0.5, defaultType1Elements, {0.0, 0.0, 750.0, 0.0},
                         0.1388888888888889},
        BackupInputsCase{"EveryNodeKeepsItsOwnElement", 1.0, 0.5, {100.0, 200.0, 300.0, 400.0},
                         {50.0, 100.0, 150.0, 200.0}, 0.1388888888888889},
        // Outside 0 ... 1 the share is not limited.
        BackupInputsCase{"ShareAboveOneGivesNegativeElements", 1.0, 1.5, defaultType1Elements,
                         {-0.0, -0.0, -750.0, -0.0}, 0.4166666666666667}),
    [](const auto& info) { return info.param.name; });

struct ThermostatCase {
    std::string name;
    bool wasOn;
    double topTemperature;  // degC
    double command;         // expected, 0 or 1
};

// Shown by its name in test names and failure messages.
void PrintTo(const ThermostatCase& c, std::ostream* os) { *os << c.name; }

class Thermostat : public ::testing::TestWithParam<ThermostatCase> {};

// Set temperature 60 degC: on at 3 K below it, off once it is reached.
TEST_P(Thermostat, SwitchesWithHysteresisBelowTheSetTemperature) {
    const ThermostatCase& c = GetParam();
    HysteresisRelay relay{c.wasOn};
    const double command = evaluateThermostat(relay, 60.0, c.topTemperature);
    EXPECT_EQ(bits(command), bits(c.command));
    EXPECT_EQ(relay.on, c.command == 1.0);
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Cases, Thermostat,
    ::testing::Values(ThermostatCase{"ThreeBelowSwitchesOn", false, 57.0, 1.0},
                      ThermostatCase{"ThreeBelowStaysOn", true, 57.0, 1.0},
                      ThermostatCase{"InBandKeepsOn", true, 57.5, 1.0},
                      ThermostatCase{"InBandKeepsOff", false, 57.5, 0.0},
                      ThermostatCase{"AtSetTemperatureSwitchesOff", true, 60.0, 0.0},
                      ThermostatCase{"AboveSetTemperatureStaysOff", false, 61.0, 0.0},
                      ThermostatCase{"NaNKeepsOn", true, nan, 1.0},
                      ThermostatCase{"NaNKeepsOff", false, nan, 0.0}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tervalo
