// The shared library as a host drives it: loaded with dlopen, records
// addressed by field position, the three entry points called in order.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "model/MeterChannels.h"
#include "support/Bits.h"
#include "support/LoadedLibrary.h"
#include "support/Scenario.h"

namespace tervalo::testing {
namespace {

constexpr std::size_t parameterFieldCount = 80;
constexpr std::size_t outputFieldCount = 33;

// The parameter record's defaults by field position.
constexpr double expectedDefaults[parameterFieldCount] = {
    3500.0,
    35.0,
    70.0,
    105.0,
    140.0,
    4500.0,
    0.875,
    40.0,
    0.013,
    0.036311832389534775,
    7.5,
    20.0,
    10.0,
    10.0,
    10.0,
    10.0,
    0.0,
    0.0,
    1500.0,
    0.0,
    0.0,
    0.0,
    1500.0,
    0.0,
    0.0,
    0.0,
    2700.0,
    0.0,
    0.0,
    0.0,
    3500.0,
    0.0,
    50.0,
    60.0,
    60.0,
    60.0,
    60.0,
    1.57,
    1.57,
    2.03,
    2.56,
    -1.0,
    -1.0,
    -1.0,
    -1.0,
    350.0,
    350.0,
    525.0,
    525.0,
    0.2,
    0.2,
    0.3,
    0.39,
    4.04,
    0.0182,
    0.15,
    0.0,
    0.0,
    0.0,
    0.0,
    4190.0,
    3800.0,
    60.0,
    0.013,
    0.036311832389534775,
    0.793,
    0.0,
    0.0,
    0.0,
    0.0,
    0.5,
    0.5,
    0.547,
    0.551,
    0.04,
    0.561,
    0.561,
    0.585,
    0.592,
    46.6,
};

const double* fields(const Parameters* record) { return reinterpret_cast<const double*>(record); }
double* fields(Parameters* record) { return reinterpret_cast<double*>(record); }
const double* fields(const ExternalOutputs* record) { return reinterpret_cast<const double*>(record); }
double* fields(ExternalInputs* record) { return reinterpret_cast<double*>(record); }
double* fields(ExternalOutputs* record) { return reinterpret_cast<double*>(record); }

using Outputs = std::array<double, outputFieldCount>;

// A meter channel by its name, for failure messages.
std::string_view nameOf(std::size_t channel) { return outputChannelTable[channel].name; }

Outputs readOutputs(const LoadedLibrary& library) {
    Outputs outputs{};
    for (std::size_t i = 0; i < outputFieldCount; ++i) {
        outputs[i] = fields(library.Y)[i];
    }
    return outputs;
}

void expectSameBits(const Outputs& a, const Outputs& b, const std::string& context) {
    for (std::size_t i = 0; i < outputFieldCount; ++i) {
        EXPECT_EQ(bits(a[i]), bits(b[i])) << context << ", channel " << i;
    }
}

// Runs `steps` steps of the scenario and returns Tervalo_Y after each one.
template <typename BeforeStep>
std::vector<Outputs> runScenario(LoadedLibrary& library, long steps, BeforeStep beforeStep) {
    library.initialize();
    std::vector<Outputs> published;
    published.reserve(static_cast<std::size_t>(steps));
    for (long step = 0; step < steps; ++step) {
        *library.U = scenarioInputs(step);
        beforeStep(step, library);
        library.step();
        published.push_back(readOutputs(library));
    }
    return published;
}

std::vector<Outputs> runScenario(LoadedLibrary& library, long steps) {
    return runScenario(library, steps, [](long, LoadedLibrary&) {});
}

TEST(TervaloExports, ExactlyTheEightNamesAreExported) {
    LoadedLibrary library;
    const std::set<std::string> expected = {
        "Tervalo_M", "Tervalo_M_", "Tervalo_P", "Tervalo_U",
        "Tervalo_Y", "Tervalo_initialize", "Tervalo_step", "Tervalo_terminate"};
    for (const std::string& name : expected) {
        EXPECT_NE(library.find(name.c_str()), nullptr) << name;
    }
    const std::string command = "nm -D --defined-only '" + library.path().string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> exported;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        char type[8];
        char name[400];
        if (std::sscanf(line, "%*s %7s %399s", type, name) == 2) {
            exported.insert(name);
        }
    }
    ASSERT_EQ(pclose(pipe), 0);
    EXPECT_EQ(exported, expected);
}

TEST(TervaloExports, RecordsAtLoad) {
    LoadedLibrary library;
    for (std::size_t i = 0; i < parameterFieldCount; ++i) {
        EXPECT_EQ(bits(fields(library.P)[i]), bits(expectedDefaults[i])) << "parameter " << i;
    }
    EXPECT_EQ(bits(library.P->primaryPipeDiameter), bits(0.036311832389534775));
    EXPECT_EQ(library.P->backupCoilTransferCoefficient1, -1.0);
    EXPECT_EQ(library.P->collectorArea, 46.6);
    for (std::size_t i = 0; i < outputFieldCount; ++i) {
        EXPECT_EQ(bits(fields(library.Y)[i]), 0u);
    }
    EXPECT_EQ(library.U->buildingDrawFlow, 0.0);
    EXPECT_EQ(library.M_->errorStatus, nullptr);
    EXPECT_EQ(*library.M, library.M_);
}

TEST(TervaloExports, InitializeZeroesInputsAndOutputsAndKeepsParameters) {
    LoadedLibrary library;
    library.P->tankVolume3 = 0.25;
    library.initialize();
    runScenario(library, 100);
    for (std::size_t i = 0; i < 6; ++i) {
        fields(library.U)[i] = 7.0;
    }
    library.P->collectorArea = 20.0;

    library.initialize();
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(bits(fields(library.U)[i]), 0u) << "input " << i;
    }
    for (std::size_t i = 0; i < outputFieldCount; ++i) {
        EXPECT_EQ(bits(fields(library.Y)[i]), 0u) << "output " << i;
    }
    EXPECT_EQ(library.P->tankVolume3, 0.25);
    EXPECT_EQ(library.P->collectorArea, 20.0);
    EXPECT_EQ(library.M_->errorStatus, nullptr);
    EXPECT_EQ(*library.M, library.M_);

    // A second run after initialise repeats the first one bit for bit.
    LoadedLibrary fresh;
    fresh.P->tankVolume3 = 0.25;
    fresh.P->collectorArea = 20.0;
    const std::vector<Outputs> again = runScenario(library, 300);
    const std::vector<Outputs> first = runScenario(fresh, 300);
    expectSameBits(again.back(), first.back(), "rerun");
}

TEST(TervaloExports, MetersArePublishedOneStepLate) {
    LoadedLibrary library;
    library.initialize();
    library.U->irradianceTotal = 1000.0;
    library.U->irradianceDiffuse = 200.0;
    library.U->incidenceAngle = 30.0;
    library.U->outdoorTemperature = 15.0;
    library.U->coldWaterTemperature = 10.0;
    library.U->buildingDrawFlow = 3600.0;
    library.step();
    for (std::size_t i = 0; i < outputFieldCount; ++i) {
        EXPECT_EQ(bits(fields(library.Y)[i]), 0u) << "after the first step, channel " << i;
    }
    library.step();
    EXPECT_EQ(bits(library.Y->irradiationPerArea), bits(0.016666666666666666));
    // The valves report the demand of the first step, but no water left a
    // tank: every held hot fraction starts at 0.
    const double* tankDraw[] = {&library.Y->tankDrawEnergy1, &library.Y->tankDrawEnergy2,
                                &library.Y->tankDrawEnergy3, &library.Y->tankDrawEnergy4};
    const double* tapDemand[] = {&library.Y->tapDemandEnergy1, &library.Y->tapDemandEnergy2,
                                 &library.Y->tapDemandEnergy3, &library.Y->tapDemandEnergy4};
    for (int type = 0; type < 4; ++type) {
        EXPECT_EQ(*tankDraw[type], 0.0) << "type " << type + 1;
        EXPECT_GT(*tapDemand[type], 0.0) << "type " << type + 1;
    }
    library.step();
    for (int type = 0; type < 4; ++type) {
        EXPECT_LT(*tankDraw[type], 0.0) << "type " << type + 1;
    }
}

TEST(TervaloExports, AStepAfterTerminateIsAnOrdinaryStep) {
    LoadedLibrary plain;
    LoadedLibrary terminated;
    const std::vector<Outputs> reference = runScenario(plain, 50);
    const std::vector<Outputs> stepped = runScenario(terminated, 50, [](long step, LoadedLibrary& library) {
        if (step == 20) {
            library.terminate();
        }
    });
    expectSameBits(reference.back(), stepped.back(), "after terminate");
}

TEST(TervaloExports, CollectorSeesThePumpInTheFourthStep) {
    // The relays switch the pump on in the first step (collector 30 degC,
    // return near the cold tank bottom); the command becomes the loop flow in
    // the second, reaches the collector inlet flow in the third and the
    // collector's balance and heat meter in the fourth, published in the fifth.
    LoadedLibrary library;
    library.initialize();
    std::vector<double> collectorEnergy;
    for (int step = 0; step < 6; ++step) {
        library.U->outdoorTemperature = 10.0;
        library.U->coldWaterTemperature = 10.0;
        library.step();
        collectorEnergy.push_back(library.Y->collectorEnergy);
    }
    for (int step = 0; step < 4; ++step) {
        EXPECT_EQ(collectorEnergy[step], 0.0) << "Y after step " << step + 1;
    }
    EXPECT_NE(collectorEnergy[4], 0.0);
}

TEST(TervaloExports, DwellingCountZeroDropsTheTypeFromTheMetersOnly) {
    LoadedLibrary withType;
    LoadedLibrary withoutType;
    withoutType.P->dwellingCount1 = 0.0;
    const Outputs all = runScenario(withType, 3 * stepsPerDay).back();
    const Outputs some = runScenario(withoutType, 3 * stepsPerDay).back();
    for (std::size_t channel :
         {tankChannel(0, TankMeter::draw), tankChannel(0, TankMeter::solar), tankChannel(0, TankMeter::backup),
          tankChannel(0, TankMeter::loss), tapDeliveredChannel(0), tapDemandChannel(0)}) {
        EXPECT_EQ(bits(some[channel]), 0u) << nameOf(channel);
        EXPECT_NE(all[channel], 0.0) << nameOf(channel);
    }
    // The type is still simulated and still takes its share of the flow, so
    // the other types see exactly the same installation.
    for (std::size_t channel = tankChannel(1, TankMeter::draw); channel <= Channel::collectorEnergy; ++channel) {
        EXPECT_EQ(bits(some[channel]), bits(all[channel])) << nameOf(channel);
    }
    for (std::size_t type = 1; type < 4; ++type) {
        EXPECT_EQ(bits(some[tapDeliveredChannel(type)]), bits(all[tapDeliveredChannel(type)])) << "type " << type + 1;
        EXPECT_EQ(bits(some[tapDemandChannel(type)]), bits(all[tapDemandChannel(type)])) << "type " << type + 1;
    }
    EXPECT_EQ(bits(some[Channel::irradiationPerArea]), bits(all[Channel::irradiationPerArea]));
    EXPECT_LT(some[Channel::pipeLossEnergy], all[Channel::pipeLossEnergy]);
    EXPECT_LT(some[Channel::tapDeliveredEnergyTotal], all[Channel::tapDeliveredEnergyTotal]);
}

TEST(TervaloExports, NoDrawOffLeavesDrawAndTapMetersAtZero) {
    LoadedLibrary library;
    const Outputs outputs = runScenario(library, 2 * stepsPerDay, [](long, LoadedLibrary& lib) {
        lib.U->buildingDrawFlow = 0.0;
    }).back();
    for (std::size_t type = 0; type < 4; ++type) {
        EXPECT_EQ(bits(outputs[tankChannel(type, TankMeter::draw)]), 0u) << "type " << type + 1;
        EXPECT_GT(outputs[tankChannel(type, TankMeter::solar)], 0.0) << "type " << type + 1;
        EXPECT_LT(outputs[tankChannel(type, TankMeter::loss)], 0.0) << "type " << type + 1;
    }
    // Every tap meter, and the building's draw-off.
    for (std::size_t channel = tapDeliveredChannel(0); channel <= Channel::tankDrawEnergyTotal; ++channel) {
        EXPECT_EQ(bits(outputs[channel]), 0u) << nameOf(channel);
    }
    EXPECT_GT(outputs[Channel::collectorEnergy], 0.0);
    EXPECT_GT(outputs[Channel::tankSolarEnergyTotal], 0.0);
    EXPECT_LT(outputs[Channel::tankLossEnergyTotal], 0.0);
    EXPECT_GT(outputs[Channel::pipeLossEnergy], 0.0);
    EXPECT_GT(outputs[Channel::irradiationPerArea], 0.0);
}

TEST(TervaloExports, AParameterChangedBetweenStepsActsFromTheNextStep) {
    constexpr long changeBefore = 500;  // step index whose inputs meet the new value
    LoadedLibrary unchanged;
    LoadedLibrary changed;
    const std::vector<Outputs> reference = runScenario(unchanged, changeBefore + 3);
    const std::vector<Outputs> varied =
        runScenario(changed, changeBefore + 3, [](long step, LoadedLibrary& library) {
            if (step == changeBefore) {
                library.P->tapSetpointTemperature = 45.0;
            }
        });
    // Y after the step that first used the new value still shows the old energies.
    expectSameBits(reference[changeBefore], varied[changeBefore], "before the change shows");
    EXPECT_NE(reference[changeBefore + 1][Channel::tapDemandEnergyTotal],
              varied[changeBefore + 1][Channel::tapDemandEnergyTotal]);
}

TEST(TervaloExports, TimeStepParameterLeavesTheMetersOnSixtySeconds) {
    LoadedLibrary library;
    library.P->timeStep = 30.0;
    library.initialize();
    for (int step = 0; step < 61; ++step) {
        library.U->irradianceTotal = 1000.0;
        library.step();
    }
    EXPECT_EQ(bits(library.Y->irradiationPerArea), bits(1.0000000000000013));
}

struct NonFiniteCase {
    const char* name;
    void (*apply)(LoadedLibrary&);              // the non-finite parameter or input, set each step
    std::vector<std::size_t> nonFiniteChannels;  // channels that must end non-finite
    std::vector<std::size_t> finiteChannels;     // channels that must stay finite
};

// Shown by its name in test names and failure messages.
void PrintTo(const NonFiniteCase& c, std::ostream* os) { *os << c.name; }

class TervaloNonFinite : public ::testing::TestWithParam<NonFiniteCase> {};

TEST_P(TervaloNonFinite, PropagatesWithoutStoppingTheRun) {
    const NonFiniteCase& c = GetParam();
    LoadedLibrary library;
    const Outputs outputs = runScenario(library, 600, [&c](long step, LoadedLibrary& lib) {
        if (step >= 400) {
            c.apply(lib);
        }
    }).back();
    for (std::size_t channel : c.nonFiniteChannels) {
        EXPECT_FALSE(std::isfinite(outputs[channel])) << nameOf(channel);
    }
    for (std::size_t channel : c.finiteChannels) {
        EXPECT_TRUE(std::isfinite(outputs[channel])) << nameOf(channel);
    }
    EXPECT_EQ(library.M_->errorStatus, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, TervaloNonFinite,
    ::testing::Values(
        NonFiniteCase{"ZeroBuildingDrawWeight",
                      [](LoadedLibrary& lib) { lib.P->buildingDrawWeight = 0.0; },
                      {tankChannel(0, TankMeter::draw), tankChannel(1, TankMeter::draw),
                       tankChannel(2, TankMeter::draw), tankChannel(3, TankMeter::draw),
                       Channel::pipeLossEnergy, tapDeliveredChannel(0), tapDemandChannel(0),
                       Channel::tapDeliveredEnergyTotal, Channel::tapDemandEnergyTotal,
                       Channel::tankDrawEnergyTotal},
                      {Channel::irradiationPerArea}},
        NonFiniteCase{"ZeroPrimaryPipeDiameter",
                      [](LoadedLibrary& lib) { lib.P->primaryPipeDiameter = 0.0; },
                      {Channel::pipeLossEnergy},
                      {Channel::irradiationPerArea}},
        NonFiniteCase{"NaNIrradiance",
                      [](LoadedLibrary& lib) { lib.U->irradianceTotal = std::nan(""); },
                      {Channel::irradiationPerArea},
                      {}},
        NonFiniteCase{"InfiniteIncidenceAngle",
                      [](LoadedLibrary& lib) { lib.U->incidenceAngle = INFINITY; },
                      {},
                      {Channel::collectorEnergy, Channel::pipeLossEnergy,
                       Channel::tankSolarEnergyTotal, Channel::irradiationPerArea}},
        NonFiniteCase{"NaNColdWater",
                      [](LoadedLibrary& lib) { lib.U->coldWaterTemperature = std::nan(""); },
                      {tapDeliveredChannel(0), tapDemandChannel(0), Channel::tapDeliveredEnergyTotal,
                       Channel::tapDemandEnergyTotal},
                      {Channel::irradiationPerArea}},
        NonFiniteCase{"InfiniteDrawFlow",
                      [](LoadedLibrary& lib) { lib.U->buildingDrawFlow = INFINITY; },
                      {tankChannel(0, TankMeter::draw), tapDeliveredChannel(0), tapDemandChannel(0)},
                      {Channel::irradiationPerArea}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TervaloExports, TwoRunsMatchBitForBit) {
    LoadedLibrary first;
    LoadedLibrary second;
    const std::vector<Outputs> a = runScenario(first, 2 * stepsPerDay);
    const std::vector<Outputs> b = runScenario(second, 2 * stepsPerDay);
    for (std::size_t step = 0; step < a.size(); step += 97) {
        expectSameBits(a[step], b[step], "step " + std::to_string(step));
    }
    expectSameBits(a.back(), b.back(), "last step");
}

TEST(TervaloExports, AYearOfOrdinaryWeatherKeepsEveryMeterFinite) {
    constexpr long yearSteps = 525600;
    LoadedLibrary library;
    library.initialize();
    for (long step = 0; step < yearSteps; ++step) {
        const double season = std::cos(2.0 * scenarioPi * static_cast<double>(step) /
                                       static_cast<double>(yearSteps));
        ScenarioDay day;
        day.peakIrradiance = 650.0 - 300.0 * season;
        day.meanOutdoorTemperature = 11.0 - 9.0 * season;
        day.coldWaterTemperature = 12.0 - 4.0 * season;
        *library.U = scenarioInputs(step, day);
        library.step();
    }
    const Outputs outputs = readOutputs(library);
    for (std::size_t channel = 0; channel < outputFieldCount; ++channel) {
        EXPECT_TRUE(std::isfinite(outputs[channel])) << nameOf(channel);
    }
    EXPECT_GT(library.Y->tankSolarEnergyTotal, 0.0);
    EXPECT_GT(library.Y->tankBackupEnergyTotal, 0.0);
    EXPECT_GT(library.Y->collectorEnergy, 0.0);
}

}  // namespace
}  // namespace tervalo::testing
