#include "hydraulics/PipeSegment.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "support/Bits.h"

namespace tervalo {
namespace {

using tervalo::testing::bits;

constexpr double quietNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double pi = 3.141592653589793;

// Relative tolerance for the six-figure pipe figures quoted in the design notes.
constexpr double sixFigureTolerance = 5e-6;
// Absolute tolerance for the contents' heat capacity, quoted to 0.1 kJ/K.
constexpr double contentsHeatCapacityTolerance = 0.05;  // kJ/K
// Absolute tolerance for outlet temperatures quoted to 1e-4 K.
constexpr double quotedTemperatureTolerance = 5e-5;  // K

// Default geometry of the two kinds of pipe.
constexpr double primaryDiameter = 0.036311832389534775;  // m, also the insulation thickness
constexpr double primaryLength = 20.0;                    // m
constexpr double branchDiameter = 0.013;                  // m, also the insulation thickness
constexpr double branchLength = 7.5;                      // m
constexpr double insulationConductivity = 0.04;           // W/(m K)
constexpr double solarFluidHeatCapacity = 3800.0;         // J/(kg K)
constexpr double defaultTimeStep = 60.0;                  // s

// Loop flow of the default collector field with the pump running, kg/s.
constexpr double defaultLoopFlow = 40.0 * 46.6 / 3600.0;

PipeSegmentParameters pipeParameters(double diameter, double insulationThickness, double length) {
    PipeSegmentParameters pipe;
    pipe.fluidHeatCapacity = solarFluidHeatCapacity;
    pipe.diameter = diameter;
    pipe.timeStep = defaultTimeStep;
    pipe.insulationThickness = insulationThickness;
    pipe.length = length;
    pipe.insulationConductivity = insulationConductivity;
    return pipe;
}

const PipeSegmentParameters primaryPipe = pipeParameters(primaryDiameter, primaryDiameter, primaryLength);
const PipeSegmentParameters branchPipe = pipeParameters(branchDiameter, branchDiameter, branchLength);

PipeSegmentOutputs compute(double inletTemperature, double massFlow, double ambientTemperature,
                           double meanTemperature, double outletTemperature,
                           const PipeSegmentParameters& pipe) {
    PipeSegmentOutputs outputs;
    computePipeSegment(inletTemperature, massFlow, ambientTemperature, meanTemperature,
                       outletTemperature, outputs, computePipeSegmentProperties(pipe));
    return outputs;
}

// ---------------------------------------------------------------------------
// Loss coefficient, contents and flush flow of the pipe geometries in use.

struct GeometryCase {
    const char* name;
    double diameter;                    // m
    double insulationThickness;         // m
    double length;                      // m
    double expectedLossCoefficient;     // U, W/(m2 K)
    double expectedPipeLossCoefficient; // U * A, W/K
    double expectedFlushFlow;           // kg/s
    std::uint64_t flushFlowBits;        // the flush flow as pi d d / 4 L 1000 / dt / 3 gives it
};

// Shown by its name in test names and failure messages.
void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.name; }

class PipeGeometryTest : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(PipeGeometryTest, LossCoefficientAndFlushFlow) {
    const GeometryCase& c = GetParam();
    const PipeSegmentParameters pipe = pipeParameters(c.diameter, c.insulationThickness, c.length);

    // At standstill the loss is 3.6 U A (T_mean - T_amb); one kelvin above ambient reads U A.
    const PipeSegmentOutputs outputs = compute(60.0, 0.0, 10.0, 11.0, 50.0, pipe);
    const double pipeLossCoefficient = outputs.heatLossPower / 3.6;
    const double lossCoefficient = pipeLossCoefficient / (pi * c.diameter * c.length);

    EXPECT_NEAR(lossCoefficient, c.expectedLossCoefficient,
                sixFigureTolerance * c.expectedLossCoefficient);
    EXPECT_NEAR(pipeLossCoefficient, c.expectedPipeLossCoefficient,
                sixFigureTolerance * c.expectedPipeLossCoefficient);
    const double flushFlow = pipeFlushFlow(c.diameter, c.length, defaultTimeStep);
    EXPECT_NEAR(flushFlow, c.expectedFlushFlow, sixFigureTolerance * c.expectedFlushFlow);
    EXPECT_EQ(bits(flushFlow), c.flushFlowBits);
}

INSTANTIATE_TEST_SUITE_P(
    DefaultPipes, PipeGeometryTest,
    ::testing::Values(
        GeometryCase{"primary", primaryDiameter, primaryDiameter, primaryLength, 1.87973, 4.28868, 0.115065,
                     0x3FBD74E867B9C253},
        GeometryCase{"branch", branchDiameter, branchDiameter, branchLength, 4.72015, 1.44581, 0.00553051,
                     0x3F76A729875812CD},
        // Only the outside film is left: U = 10, U A = 10 pi d L.
        GeometryCase{"uninsulatedBranch", branchDiameter, 0.0, branchLength, 10.0, 3.06305, 0.00553051,
                     0x3F76A729875812CD}),
    [](const ::testing::TestParamInfo<GeometryCase>& info) { return std::string(info.param.name); });

TEST(PipeGeometry, ZeroInsulationLeavesExactlyTheOutsideFilm) {
    const PipeSegmentParameters pipe = pipeParameters(branchDiameter, 0.0, branchLength);
    // ln(1) = 0, so U = 1 / (1 / 10) = 10 exactly and the standstill loss is 3.6 * 10 * A per kelvin.
    const PipeSegmentOutputs outputs = compute(60.0, 0.0, 10.0, 11.0, 50.0, pipe);
    EXPECT_EQ(bits(outputs.heatLossPower), bits(3.6 * 10.0 * (pi * branchDiameter * branchLength)));
}

TEST(PipeGeometry, PrimaryContentsHeatCapacity) {
    // At standstill rate = -U A (T_mean - T_amb) / C, so C follows from the rate and the loss.
    const PipeSegmentOutputs outputs = compute(60.0, 0.0, 10.0, 11.0, 50.0, primaryPipe);
    const double pipeLossCoefficient = outputs.heatLossPower / 3.6;  // W/K at 1 K above ambient
    const double contentsHeatCapacity = -pipeLossCoefficient / outputs.temperatureRate / 1000.0;
    EXPECT_NEAR(contentsHeatCapacity, 78.7, contentsHeatCapacityTolerance);
}

TEST(PipeGeometry, DefaultLoopFlowFlushesPrimaryPipesAndBranchesOfTypesTwoToFour) {
    EXPECT_GT(defaultLoopFlow, pipeFlushFlow(primaryDiameter, primaryLength, defaultTimeStep));
    const double branchFlush = pipeFlushFlow(branchDiameter, branchLength, defaultTimeStep);
    EXPECT_LT(0.01 * defaultLoopFlow, branchFlush);
    EXPECT_GT(0.02 * defaultLoopFlow, branchFlush);
}

TEST(PipeGeometry, FlushFlowScalesWithTheTimeStepParameter) {
    const double atDefaultStep = pipeFlushFlow(branchDiameter, branchLength, defaultTimeStep);
    EXPECT_EQ(bits(pipeFlushFlow(branchDiameter, branchLength, 30.0)), bits(2.0 * atDefaultStep));
}

// ---------------------------------------------------------------------------
// The segment calculation, bit for bit. Expected patterns were evaluated
// independently from the equations in the header, in the order and grouping
// written there; reassociating any sum or product changes at least one of them.

struct FormulaCase {
    const char* name;
    double inletTemperature;     // degC
    double massFlow;             // kg/s
    double ambientTemperature;   // degC
    double meanTemperature;      // degC
    double outletTemperature;    // degC
    double insulationThickness;  // m (geometry otherwise primary or branch)
    bool primary;                // primary geometry, else branch
    std::uint64_t temperatureRate;
    std::uint64_t heatLossPower;
    std::uint64_t flushedOutletTemperature;
    double flowingIndicator;
};

// Shown by its name in test names and failure messages.
void PrintTo(const FormulaCase& c, std::ostream* os) { *os << c.name; }

class PipeSegmentFormulaTest : public ::testing::TestWithParam<FormulaCase> {};

TEST_P(PipeSegmentFormulaTest, OutputsMatchTheWrittenEquationBitForBit) {
    const FormulaCase& c = GetParam();
    const PipeSegmentParameters pipe =
        c.primary ? pipeParameters(primaryDiameter, c.insulationThickness, primaryLength)
                  : pipeParameters(branchDiameter, c.insulationThickness, branchLength);
    const PipeSegmentOutputs outputs = compute(c.inletTemperature, c.massFlow, c.ambientTemperature,
                                               c.meanTemperature, c.outletTemperature, pipe);
    EXPECT_EQ(bits(outputs.temperatureRate), c.temperatureRate);
    EXPECT_EQ(bits(outputs.heatLossPower), c.heatLossPower);
    EXPECT_EQ(bits(outputs.flushedOutletTemperature), c.flushedOutletTemperature);
    EXPECT_EQ(outputs.flowingIndicator, c.flowingIndicator);
    EXPECT_EQ(bits(outputs.flow), bits(c.massFlow));
}

INSTANTIATE_TEST_SUITE_P(
    Regimes, PipeSegmentFormulaTest,
    ::testing::Values(
        // Default loop flow through a primary pipe: rate 0, loss 768.1026 kJ/h, outlet 59.89113 degC.
        FormulaCase{"primaryFlushed", 60.0, defaultLoopFlow, 10.0, 55.0, 59.5, primaryDiameter, true,
                    0x0000000000000000, 0x408800D20A9C906B, 0x404DF210AB0FF518, 1.0},
        // Slow forward flow: rate 0.06310928 K/s, loss 179.5691 kJ/h, outlet 56.92115 degC.
        FormulaCase{"branchSlowForward", 60.0, 0.005, 18.0, 50.0, 45.0, branchDiameter, false,
                    0x3FB027EE00D4BD8E, 0x40667235ECEA5DB9, 0x404C75E844BCE7E7, 1.0},
        // Standstill: rate -0.01223034 K/s, loss 166.5568 kJ/h from the mean, outlet 2 T_amb - T_in.
        FormulaCase{"branchStandstill", 60.0, 0.0, 18.0, 50.0, 45.0, branchDiameter, false,
                    0xBF890C3855AA3BCD, 0x4064D1D18DD5AC44, 0xC037FFFFFFFFFFFF, 0.0},
        // Reverse flow carries heat with the negative flow: rate -0.07250203 K/s.
        FormulaCase{"branchReverse", 60.0, -0.004, 18.0, 50.0, 45.0, branchDiameter, false,
                    0xBFB28F7E4723B1E7, 0x4064D1D18DD5AC44, 0x40500C724DCF48A4, 0.0},
        // Outside film only: rate -0.02591093 K/s, loss 352.8637 kJ/h.
        FormulaCase{"uninsulatedBranchStandstill", 60.0, 0.0, 18.0, 50.0, 45.0, 0.0, false,
                    0xBF9A88652801A887, 0x40760DD1A94DBE9C, 0xC038000000000000, 0.0}),
    [](const ::testing::TestParamInfo<FormulaCase>& info) { return std::string(info.param.name); });

TEST(PipeSegmentFormula, PrimaryFlushedOutletAtTheDefaultLoopFlow) {
    constexpr double heldOutletTemperature = 59.5;  // degC
    const PipeSegmentOutputs outputs =
        compute(60.0, defaultLoopFlow, 10.0, 55.0, heldOutletTemperature, primaryPipe);
    EXPECT_NEAR(outputs.flushedOutletTemperature, 59.8911, quotedTemperatureTolerance);
    // The loss is taken at the mean of inlet and held outlet, at 15.4392 kJ/(h K).
    const double lossPerKelvin = outputs.heatLossPower / ((60.0 + heldOutletTemperature) / 2.0 - 10.0);
    EXPECT_NEAR(lossPerKelvin, 15.4392, sixFigureTolerance * 15.4392);
}

TEST(PipeSegmentFormula, StandstillRateIsTheLossOverTheContents) {
    const PipeSegmentOutputs outputs = compute(60.0, 0.0, 18.0, 50.0, 45.0, branchPipe);
    // rate = -U A (T_mean - T_amb) / C and loss = 3.6 U A (T_mean - T_amb): the inlet and the
    // held outlet do not enter either.
    const PipeSegmentOutputs otherEnds = compute(20.0, 0.0, 18.0, 50.0, 90.0, branchPipe);
    EXPECT_EQ(bits(outputs.temperatureRate), bits(otherEnds.temperatureRate));
    EXPECT_EQ(bits(outputs.heatLossPower), bits(otherEnds.heatLossPower));
    EXPECT_LT(outputs.temperatureRate, 0.0);
}

// ---------------------------------------------------------------------------
// Regime and outlet selection around the flush flow, through the instance:
// step 1 stores the flow, step 2 computes with it as the held flow.

enum class Outlet { flushed, linearProfile, mean };

struct RegimeCase {
    const char* name;
    double (*massFlow)(double flushFlow);  // kg/s, from the pipe's flush flow
    bool rateIsZero;
    double flowingIndicator;
    Outlet outlet;
};

// Shown by its name in test names and failure messages.
void PrintTo(const RegimeCase& c, std::ostream* os) { *os << c.name; }

class PipeSegmentRegimeTest : public ::testing::TestWithParam<RegimeCase> {};

TEST_P(PipeSegmentRegimeTest, RateIndicatorAndOutletSelection) {
    const RegimeCase& c = GetParam();
    constexpr double firstInlet = 60.0;   // degC, becomes the held inlet of step 2
    constexpr double secondInlet = 62.0;  // degC, reloads the mean when the flow restarts
    constexpr double ambient = 10.0;      // degC
    const double massFlow = c.massFlow(pipeFlushFlow(primaryDiameter, primaryLength, defaultTimeStep));

    PipeSegment pipe;
    pipe.initialize();
    pipe.output(firstInlet, ambient, computePipeSegmentProperties(primaryPipe));
    pipe.update(firstInlet, massFlow);
    const double selected = pipe.output(secondInlet, ambient, computePipeSegmentProperties(primaryPipe));

    const PipeSegmentOutputs& outputs = pipe.outputs();
    if (c.rateIsZero) {
        EXPECT_EQ(bits(outputs.temperatureRate), bits(0.0));
    } else {
        EXPECT_NE(outputs.temperatureRate, 0.0);
        EXPECT_TRUE(std::isfinite(outputs.temperatureRate));
    }
    EXPECT_EQ(outputs.flowingIndicator, c.flowingIndicator);
    // A positive flow after the standstill of step 1 reloads this step's inlet.
    if (c.flowingIndicator > 0.0) {
        EXPECT_EQ(pipe.meanTemperature(), secondInlet);
    } else {
        EXPECT_NE(pipe.meanTemperature(), secondInlet);
    }
    switch (c.outlet) {
    case Outlet::flushed:
        EXPECT_EQ(bits(selected), bits(outputs.flushedOutletTemperature));
        break;
    case Outlet::linearProfile:
        EXPECT_EQ(bits(selected), bits(2.0 * pipe.meanTemperature() - firstInlet));
        break;
    case Outlet::mean:
        EXPECT_EQ(bits(selected), bits(pipe.meanTemperature()));
        break;
    }
    // The steady balance is worked out only where it is the outlet, from the
    // held values as the stateless calculation works it out.
    const PipeSegmentOutputs stateless =
        compute(firstInlet, massFlow, ambient, pipe.heldMeanTemperature().output(),
                pipe.heldOutletTemperature().output(), primaryPipe);
    if (c.outlet == Outlet::flushed) {
        EXPECT_EQ(bits(outputs.flushedOutletTemperature), bits(stateless.flushedOutletTemperature));
    } else {
        EXPECT_TRUE(std::isnan(outputs.flushedOutletTemperature));
    }
    EXPECT_EQ(bits(outputs.temperatureRate), bits(stateless.temperatureRate));
    EXPECT_EQ(bits(outputs.heatLossPower), bits(stateless.heatLossPower));
    EXPECT_EQ(bits(pipe.selectedOutletTemperature()), bits(selected));
}

INSTANTIATE_TEST_SUITE_P(
    AroundTheFlushFlow, PipeSegmentRegimeTest,
    ::testing::Values(
        RegimeCase{"wellAbove", [](double f) { return 4.0 * f; }, true, 1.0, Outlet::flushed},
        RegimeCase{"justAbove", [](double f) { return std::nextafter(f, 1.0); }, true, 1.0, Outlet::flushed},
        // At equality the rate is already 0 but the outlet still follows the linear profile.
        RegimeCase{"exactlyAt", [](double f) { return f; }, true, 1.0, Outlet::linearProfile},
        RegimeCase{"justBelow", [](double f) { return std::nextafter(f, 0.0); }, false, 1.0, Outlet::linearProfile},
        RegimeCase{"wellBelow", [](double f) { return 0.25 * f; }, false, 1.0, Outlet::linearProfile},
        RegimeCase{"standstill", [](double) { return 0.0; }, false, 0.0, Outlet::mean},
        RegimeCase{"reverse", [](double f) { return -2.0 * f; }, false, 0.0, Outlet::mean}),
    [](const ::testing::TestParamInfo<RegimeCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The instance over several steps.

class PipeSegmentSequenceTest : public ::testing::Test {
protected:
    static constexpr double ambient = 10.0;       // degC
    static constexpr double flushedFlow = 0.2;    // kg/s, above the primary flush flow
    static constexpr double slowFlow = 0.05;      // kg/s, below it

    void SetUp() override { pipe.initialize(); }

    // One whole step: output phase with this inlet, update with this flow.
    double step(double inletTemperature, double massFlow) {
        const double selected = pipe.output(inletTemperature, ambient, computePipeSegmentProperties(primaryPipe));
        pipe.update(inletTemperature, massFlow);
        return selected;
    }

    PipeSegment pipe;
};

TEST_F(PipeSegmentSequenceTest, InitializeSetsTheHeldValues) {
    EXPECT_EQ(pipe.heldInletTemperature().output(), 30.0);
    EXPECT_EQ(pipe.heldMassFlow().output(), 0.0);
    EXPECT_EQ(pipe.heldMeanTemperature().output(), 50.0);
    EXPECT_EQ(pipe.heldOutletTemperature().output(), 50.0);
    EXPECT_TRUE(pipe.meanTemperatureIntegrator().loadInitialCondition);
    EXPECT_EQ(pipe.meanTemperatureIntegrator().previousResetSign, resetUndefined);
}

TEST_F(PipeSegmentSequenceTest, FirstStepStartsAtTheInletAndSeesNoFlow) {
    const double selected = pipe.output(40.0, ambient, computePipeSegmentProperties(primaryPipe));
    EXPECT_EQ(pipe.meanTemperature(), 40.0);
    EXPECT_EQ(selected, 40.0);
    // The calculation ran on the initial held values 30, 0, 50, 50.
    const PipeSegmentOutputs expected = compute(30.0, 0.0, ambient, 50.0, 50.0, primaryPipe);
    EXPECT_EQ(pipe.outputs().flowingIndicator, 0.0);
    EXPECT_EQ(bits(pipe.outputs().temperatureRate), bits(expected.temperatureRate));
    EXPECT_EQ(bits(pipe.outputs().heatLossPower), bits(expected.heatLossPower));
}

TEST_F(PipeSegmentSequenceTest, UpdateStoresTheStepAndLeavesItsSignalsAlone) {
    pipe.output(40.0, ambient, computePipeSegmentProperties(primaryPipe));
    const PipeSegmentOutputs before = pipe.outputs();
    const double meanBefore = pipe.meanTemperature();
    const double selectedBefore = pipe.selectedOutletTemperature();

    pipe.update(40.0, slowFlow);

    EXPECT_EQ(bits(pipe.outputs().temperatureRate), bits(before.temperatureRate));
    EXPECT_EQ(bits(pipe.outputs().flowingIndicator), bits(before.flowingIndicator));
    EXPECT_EQ(bits(pipe.outputs().flow), bits(before.flow));
    EXPECT_EQ(bits(pipe.outputs().heatLossPower), bits(before.heatLossPower));
    EXPECT_EQ(bits(pipe.outputs().flushedOutletTemperature), bits(before.flushedOutletTemperature));
    EXPECT_EQ(bits(pipe.meanTemperature()), bits(meanBefore));
    EXPECT_EQ(bits(pipe.selectedOutletTemperature()), bits(selectedBefore));

    EXPECT_EQ(pipe.heldInletTemperature().output(), 40.0);
    EXPECT_EQ(pipe.heldMassFlow().output(), slowFlow);
    // The held mean is the output before integration; the integrator has moved on.
    EXPECT_EQ(pipe.heldMeanTemperature().output(), meanBefore);
    EXPECT_EQ(pipe.heldOutletTemperature().output(), selectedBefore);
    EXPECT_EQ(bits(pipe.meanTemperatureIntegrator().state),
              bits(60.0 * before.temperatureRate + meanBefore));
}

TEST_F(PipeSegmentSequenceTest, StandstillRateComesFromTheMeanHeldOneStepBack) {
    step(40.0, 0.0);
    // Step 1 integrated the rate of the initial held mean of 50, not of its own mean of 40.
    const double firstRate = compute(30.0, 0.0, ambient, 50.0, 50.0, primaryPipe).temperatureRate;
    const double selected = pipe.output(45.0, ambient, computePipeSegmentProperties(primaryPipe));
    EXPECT_EQ(bits(pipe.meanTemperature()), bits(60.0 * firstRate + 40.0));
    EXPECT_EQ(bits(selected), bits(pipe.meanTemperature()));
    // Step 2 computes on the step-1 values: inlet 40, mean 40, outlet 40.
    const double secondRate = compute(40.0, 0.0, ambient, 40.0, 40.0, primaryPipe).temperatureRate;
    EXPECT_EQ(bits(pipe.outputs().temperatureRate), bits(secondRate));
}

TEST_F(PipeSegmentSequenceTest, RestartOfFlowReloadsTheInletOnce) {
    step(40.0, 0.0);
    step(45.0, flushedFlow);

    // Step 3: the held flow is flushed; the restart reloads this step's inlet.
    const double restartOutlet = step(50.0, flushedFlow);
    EXPECT_EQ(pipe.outputs().flowingIndicator, 1.0);
    EXPECT_EQ(bits(pipe.outputs().temperatureRate), bits(0.0));
    EXPECT_EQ(pipe.meanTemperature(), 50.0);
    EXPECT_EQ(bits(restartOutlet), bits(pipe.outputs().flushedOutletTemperature));
    EXPECT_LT(restartOutlet, 45.0);  // the held inlet of 45 degC, cooled on the way
    EXPECT_GT(restartOutlet, 44.0);

    // Step 4: still flowing, no second reload; the mean holds at rate 0.
    step(55.0, slowFlow);
    EXPECT_EQ(pipe.meanTemperature(), 50.0);

    // Step 5: slow flow, the outlet follows the linear profile from the held inlet of 55.
    const double slowOutlet = step(57.0, 0.0);
    EXPECT_EQ(pipe.meanTemperature(), 50.0);
    EXPECT_EQ(slowOutlet, 2.0 * 50.0 - 55.0);
    const double slowRate = pipe.outputs().temperatureRate;
    EXPECT_NE(slowRate, 0.0);

    // Step 6: standstill, the mean integrates from where the slow flow left it.
    const double standstillOutlet = step(58.0, flushedFlow);
    EXPECT_EQ(pipe.outputs().flowingIndicator, 0.0);
    EXPECT_EQ(bits(standstillOutlet), bits(60.0 * slowRate + 50.0));

    // Step 7: the flow restarts and the mean jumps to this step's inlet.
    step(59.0, flushedFlow);
    EXPECT_EQ(pipe.meanTemperature(), 59.0);
}

TEST_F(PipeSegmentSequenceTest, ForwardFlowAfterReverseFlowReloads) {
    step(40.0, -slowFlow);
    step(45.0, -slowFlow);
    EXPECT_EQ(pipe.outputs().flowingIndicator, 0.0);
    EXPECT_NE(pipe.meanTemperature(), 45.0);
    step(47.0, slowFlow);
    step(48.0, slowFlow);
    EXPECT_EQ(pipe.meanTemperature(), 48.0);
}

// ---------------------------------------------------------------------------
// Non-finite inputs.

TEST(PipeSegmentNaNFlow, CountsAsFlushedAndFlowing) {
    const PipeSegmentOutputs outputs = compute(60.0, quietNaN, 18.0, 50.0, 45.0, branchPipe);
    EXPECT_EQ(bits(outputs.temperatureRate), bits(0.0));
    EXPECT_EQ(outputs.flowingIndicator, 1.0);
    // The loss from the mean of inlet and outlet does not involve the flow.
    EXPECT_EQ(bits(outputs.heatLossPower), 0x40667235ECEA5DB9u);
    EXPECT_TRUE(std::isnan(outputs.flow));
    EXPECT_TRUE(std::isnan(outputs.flushedOutletTemperature));
}

TEST(PipeSegmentNaNFlushFlow, FiniteFlowFollowsTheComparisonsAsWritten) {
    // A NaN time step makes the flush flow NaN: both comparisons fail, so a flow far above
    // the usual flush flow is treated as slow.
    PipeSegmentParameters pipe = primaryPipe;
    pipe.timeStep = quietNaN;
    const PipeSegmentOutputs outputs = compute(60.0, 0.2, 10.0, 55.0, 59.5, pipe);
    EXPECT_NE(outputs.temperatureRate, 0.0);
    EXPECT_TRUE(std::isfinite(outputs.temperatureRate));
    EXPECT_EQ(outputs.flowingIndicator, 1.0);

    PipeSegment segment;
    segment.initialize();
    segment.output(60.0, 10.0, computePipeSegmentProperties(pipe));
    segment.update(60.0, 0.2);
    const double selected = segment.output(62.0, 10.0, computePipeSegmentProperties(pipe));
    EXPECT_EQ(bits(selected), bits(2.0 * segment.meanTemperature() - 60.0));
}

struct ZeroDiameterCase {
    const char* name;
    double massFlow;     // kg/s
    bool rateNonFinite;  // the contents' heat capacity of 0 divides only a computed rate
};

// Shown by its name in test names and failure messages.
void PrintTo(const ZeroDiameterCase& c, std::ostream* os) { *os << c.name; }

class PipeSegmentZeroDiameterTest : public ::testing::TestWithParam<ZeroDiameterCase> {};

TEST_P(PipeSegmentZeroDiameterTest, GivesNonFiniteOutputs) {
    const ZeroDiameterCase& c = GetParam();
    const PipeSegmentParameters pipe = pipeParameters(0.0, branchDiameter, branchLength);
    const PipeSegmentOutputs outputs = compute(60.0, c.massFlow, 18.0, 50.0, 45.0, pipe);
    EXPECT_FALSE(std::isfinite(outputs.heatLossPower));
    EXPECT_FALSE(std::isfinite(outputs.flushedOutletTemperature));
    EXPECT_EQ(!std::isfinite(outputs.temperatureRate), c.rateNonFinite);
}

INSTANTIATE_TEST_SUITE_P(
    Flows, PipeSegmentZeroDiameterTest,
    ::testing::Values(
        // The flush flow of an empty pipe is 0, which every non-negative flow meets.
        ZeroDiameterCase{"standstill", 0.0, false},
        ZeroDiameterCase{"forward", 0.1, false},
        ZeroDiameterCase{"reverse", -0.1, true}),
    [](const ::testing::TestParamInfo<ZeroDiameterCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Properties kept between steps

void expectSameProperties(const PipeSegmentProperties& actual, const PipeSegmentProperties& expected) {
    EXPECT_EQ(bits(actual.fluidHeatCapacity), bits(expected.fluidHeatCapacity));
    EXPECT_EQ(bits(actual.lossCoefficient), bits(expected.lossCoefficient));
    EXPECT_EQ(bits(actual.innerSurface), bits(expected.innerSurface));
    EXPECT_EQ(bits(actual.pipeLossCoefficient), bits(expected.pipeLossCoefficient));
    EXPECT_EQ(bits(actual.lossPowerCoefficient), bits(expected.lossPowerCoefficient));
    EXPECT_EQ(bits(actual.flushFlow), bits(expected.flushFlow));
    EXPECT_EQ(bits(actual.contentsHeatCapacity), bits(expected.contentsHeatCapacity));
}

struct ParameterChangeCase {
    const char* name;
    void (*change)(PipeSegmentParameters& parameters);
};

class PipePropertiesCacheTest : public ::testing::TestWithParam<ParameterChangeCase> {};

// Whatever changes, and however little, the properties are those of the new
// parameters from the call that sees them; a repeated call keeps them.
TEST_P(PipePropertiesCacheTest, FollowsEveryChangeOfEveryParameter) {
    PipePropertiesCache cache;
    expectSameProperties(cachedPipeSegmentProperties(branchPipe, cache), computePipeSegmentProperties(branchPipe));

    PipeSegmentParameters changed = branchPipe;
    GetParam().change(changed);
    expectSameProperties(cachedPipeSegmentProperties(changed, cache), computePipeSegmentProperties(changed));
    expectSameProperties(cachedPipeSegmentProperties(changed, cache), computePipeSegmentProperties(changed));
    expectSameProperties(cachedPipeSegmentProperties(branchPipe, cache), computePipeSegmentProperties(branchPipe));
    // Looking up without keeping: right for the kept parameters and for others.
    expectSameProperties(keptPipeSegmentProperties(branchPipe, cache), computePipeSegmentProperties(branchPipe));
    expectSameProperties(keptPipeSegmentProperties(changed, cache), computePipeSegmentProperties(changed));
    expectSameProperties(keptPipeSegmentProperties(changed, PipePropertiesCache{}),
                         computePipeSegmentProperties(changed));
}

INSTANTIATE_TEST_SUITE_P(
    Parameters, PipePropertiesCacheTest,
    ::testing::Values(
        ParameterChangeCase{"fluidHeatCapacity", [](PipeSegmentParameters& p) { p.fluidHeatCapacity = 4190.0; }},
        ParameterChangeCase{"diameterByOneUlp",
                            [](PipeSegmentParameters& p) { p.diameter = std::nextafter(p.diameter, 1.0); }},
        ParameterChangeCase{"timeStep", [](PipeSegmentParameters& p) { p.timeStep = 30.0; }},
        ParameterChangeCase{"insulationThicknessToZero", [](PipeSegmentParameters& p) { p.insulationThickness = 0.0; }},
        ParameterChangeCase{"insulationThicknessToNegativeZero",
                            [](PipeSegmentParameters& p) { p.insulationThickness = -0.0; }},
        ParameterChangeCase{"length", [](PipeSegmentParameters& p) { p.length = 20.0; }},
        ParameterChangeCase{"insulationConductivityToNaN",
                            [](PipeSegmentParameters& p) { p.insulationConductivity = quietNaN; }}),
    [](const ::testing::TestParamInfo<ParameterChangeCase>& info) { return std::string(info.param.name); });

TEST(PipePropertiesCache, TellsZeroesApartBySign) {
    // A diameter of +0 and one of -0 give inner surfaces of +0 and -0: a
    // check that took the two for equal would keep the wrong sign.
    PipePropertiesCache cache;
    PipeSegmentParameters parameters = branchPipe;
    parameters.diameter = 0.0;
    cachedPipeSegmentProperties(parameters, cache);
    parameters.diameter = -0.0;
    const PipeSegmentProperties properties = cachedPipeSegmentProperties(parameters, cache);
    expectSameProperties(properties, computePipeSegmentProperties(parameters));
    EXPECT_EQ(bits(properties.innerSurface), bits(-0.0));
}

}  // namespace
}  // namespace tervalo
