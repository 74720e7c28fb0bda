#include "model/SolarDistributionLoop.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "model/ParameterTable.h"
#include "support/Bits.h"

namespace tervalo {
namespace {

using tervalo::testing::bits;

constexpr double quietNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// The mixing example is quoted as exactly 44 degC; the double result sits one
// rounding below it.
constexpr double mixingTolerance = 1e-12;  // K

using BranchValues = std::array<double, dwellingTypeCount>;

TEST(ReturnMixing, FlowWeightedMeanOfTheFourBranches) {
    const BranchValues flows{0.01, 0.02, 0.03, 0.04};
    const BranchValues temperatures{40.0, 42.0, 44.0, 46.0};
    const double mixed = mixReturnTemperature(flows, temperatures);
    EXPECT_NEAR(mixed, 44.0, mixingTolerance);
    // Summed in type order, (((T1 F1 + T2 F2) + T3 F3) + T4 F4) / (((F1 + F2) + F3) + F4):
    // 43.99999999999999. Pairing the terms or summing from type 4 gives exactly 44.
    EXPECT_EQ(bits(mixed), 0x4045FFFFFFFFFFFFu);
}

struct NoReturnFlowCase {
    const char* name;
    BranchValues flows;         // kg/s
    BranchValues temperatures;  // degC; the type-1 outlet is always 37
};

// Shown by its name in test names and failure messages.
void PrintTo(const NoReturnFlowCase& c, std::ostream* os) { *os << c.name; }

class ReturnMixingWithoutFlowTest : public ::testing::TestWithParam<NoReturnFlowCase> {};

TEST_P(ReturnMixingWithoutFlowTest, SelectsTheTypeOneOutlet) {
    const NoReturnFlowCase& c = GetParam();
    EXPECT_EQ(bits(mixReturnTemperature(c.flows, c.temperatures)), bits(37.0));
}

INSTANTIATE_TEST_SUITE_P(
    TotalFlowNotPositive, ReturnMixingWithoutFlowTest,
    ::testing::Values(
        NoReturnFlowCase{"allZero", {0.0, 0.0, 0.0, 0.0}, {37.0, 42.0, 44.0, 46.0}},
        NoReturnFlowCase{"allZeroOthersNonFinite", {0.0, 0.0, 0.0, 0.0}, {37.0, quietNaN, infinity, -infinity}},
        NoReturnFlowCase{"allZeroOthersHotter", {0.0, 0.0, 0.0, 0.0}, {37.0, 95.0, 110.0, 120.0}},
        NoReturnFlowCase{"negativeTotal", {0.01, -0.02, 0.0, 0.0}, {37.0, 42.0, 44.0, 46.0}},
        NoReturnFlowCase{"flowsCancelToZero", {0.25, 0.5, -0.5, -0.25}, {37.0, 42.0, 44.0, 46.0}},
        NoReturnFlowCase{"nanFlow", {0.01, quietNaN, 0.03, 0.04}, {37.0, 42.0, 44.0, 46.0}}),
    [](const ::testing::TestParamInfo<NoReturnFlowCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Pipe configuration read from the parameter record.

struct PipeConfigurationCase {
    const char* name;
    PipeSegmentParameters (*configure)(const Parameters&);
    double Parameters::*diameter;
    double Parameters::*insulationThickness;
    double Parameters::*length;
};

// Shown by its name in test names and failure messages.
void PrintTo(const PipeConfigurationCase& c, std::ostream* os) { *os << c.name; }

class PipeConfigurationTest : public ::testing::TestWithParam<PipeConfigurationCase> {};

TEST_P(PipeConfigurationTest, DefaultsOfTheRecord) {
    const PipeConfigurationCase& c = GetParam();
    const Parameters parameters = defaultParameters();
    const PipeSegmentParameters pipe = c.configure(parameters);
    EXPECT_EQ(pipe.diameter, parameters.*c.diameter);
    EXPECT_EQ(pipe.insulationThickness, parameters.*c.insulationThickness);
    EXPECT_EQ(pipe.length, parameters.*c.length);
    EXPECT_EQ(pipe.fluidHeatCapacity, 3800.0);
    EXPECT_EQ(pipe.timeStep, 60.0);
    EXPECT_EQ(pipe.insulationConductivity, 0.04);
}

TEST_P(PipeConfigurationTest, EachFieldFromItsOwnParameter) {
    // Distinct values catch a swap; the defaults give diameter and insulation the same value.
    const PipeConfigurationCase& c = GetParam();
    Parameters parameters = defaultParameters();
    parameters.*c.diameter = 0.021;
    parameters.*c.insulationThickness = 0.034;
    parameters.*c.length = 12.5;
    parameters.solarFluidHeatCapacity = 4000.0;
    parameters.timeStep = 30.0;
    parameters.pipeInsulationConductivity = 0.035;

    const PipeSegmentParameters pipe = c.configure(parameters);
    EXPECT_EQ(pipe.diameter, 0.021);
    EXPECT_EQ(pipe.insulationThickness, 0.034);
    EXPECT_EQ(pipe.length, 12.5);
    EXPECT_EQ(pipe.fluidHeatCapacity, 4000.0);
    EXPECT_EQ(pipe.timeStep, 30.0);
    EXPECT_EQ(pipe.insulationConductivity, 0.035);
}

INSTANTIATE_TEST_SUITE_P(
    Pipes, PipeConfigurationTest,
    ::testing::Values(
        PipeConfigurationCase{"primary", primaryPipeParameters, &Parameters::primaryPipeDiameter,
                              &Parameters::primaryPipeInsulationThickness, &Parameters::primaryPipeLength},
        PipeConfigurationCase{"branch", branchPipeParameters, &Parameters::branchPipeDiameter,
                              &Parameters::branchPipeInsulationThickness, &Parameters::branchPipeLength}),
    [](const ::testing::TestParamInfo<PipeConfigurationCase>& info) { return std::string(info.param.name); });

TEST(PipeConfiguration, DefaultGeometry) {
    const Parameters parameters = defaultParameters();
    const PipeSegmentParameters primary = primaryPipeParameters(parameters);
    EXPECT_EQ(bits(primary.diameter), bits(0.036311832389534775));
    EXPECT_EQ(bits(primary.insulationThickness), bits(0.036311832389534775));
    EXPECT_EQ(primary.length, 20.0);
    const PipeSegmentParameters branch = branchPipeParameters(parameters);
    EXPECT_EQ(branch.diameter, 0.013);
    EXPECT_EQ(branch.insulationThickness, 0.013);
    EXPECT_EQ(branch.length, 7.5);
    EXPECT_EQ(branchPipeAmbientTemperature, 18.0);
}

TEST(SolarDistributionLoop, InitializeResetsBothPrimaryPipes) {
    SolarDistributionLoop loop;
    loop.initialize();
    for (const PipeSegment* pipe : {&loop.primarySupplyPipe, &loop.primaryReturnPipe}) {
        EXPECT_EQ(pipe->heldInletTemperature().output(), 30.0);
        EXPECT_EQ(pipe->heldMassFlow().output(), 0.0);
        EXPECT_EQ(pipe->heldMeanTemperature().output(), 50.0);
        EXPECT_EQ(pipe->heldOutletTemperature().output(), 50.0);
        EXPECT_TRUE(pipe->meanTemperatureIntegrator().loadInitialCondition);
    }
}

TEST(PipeSegmentNaNFlow, ZeroBuildingDrawWeightSelectsTheFlushedOutlet) {
    Parameters parameters = defaultParameters();
    parameters.buildingDrawWeight = 0.0;
    // A branch's share of a stopped primary flow: (35 / 0) * 0.
    const double branchFlow = (parameters.dwellingDrawWeight1 / parameters.buildingDrawWeight) * 0.0;
    ASSERT_TRUE(std::isnan(branchFlow));
    const PipeSegmentParameters branch = branchPipeParameters(parameters);

    PipeSegment pipe;
    pipe.initialize();
    pipe.output(60.0, branchPipeAmbientTemperature, computePipeSegmentProperties(branch));
    pipe.update(60.0, branchFlow);
    const double selected = pipe.output(62.0, branchPipeAmbientTemperature, computePipeSegmentProperties(branch));

    EXPECT_EQ(pipe.outputs().flowingIndicator, 1.0);
    EXPECT_EQ(bits(pipe.outputs().temperatureRate), bits(0.0));
    EXPECT_TRUE(std::isnan(selected));
    EXPECT_EQ(bits(selected), bits(pipe.outputs().flushedOutletTemperature));
    EXPECT_TRUE(std::isfinite(pipe.outputs().heatLossPower));
    // The indicator rose from 0, so the mean reloaded; a zero rate keeps it finite.
    EXPECT_EQ(pipe.meanTemperature(), 62.0);
    pipe.update(62.0, branchFlow);
    pipe.output(64.0, branchPipeAmbientTemperature, computePipeSegmentProperties(branch));
    EXPECT_EQ(pipe.meanTemperature(), 62.0);
}

}  // namespace
}  // namespace tervalo
