// The clamped resettable integrator: its limits, the forward-Euler update,
// the first-step load and the rising-edge reload, and the collector's variant.
#include "core/ClampedIntegrator.h"
#include "support/Bits.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace tervalo {
namespace {

using tervalo::testing::sameBits;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// ---- limit -----------------------------------------------------------------

struct LimitCase {
    std::string name;
    double input;     // value handed to limit
    double expected;  // limited value
};

// Shown by its name in test names and failure messages.
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class ClampedIntegratorLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(ClampedIntegratorLimit, ClampsToTheClosedRange) {
    const LimitCase& c = GetParam();
    if (std::isnan(c.expected)) {
        EXPECT_TRUE(std::isnan(ClampedIntegrator::limit(c.input)));
    } else {
        EXPECT_TRUE(sameBits(ClampedIntegrator::limit(c.input), c.expected));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClampedIntegratorLimit,
    ::testing::Values(LimitCase{"aboveUpper", 135.0, 120.0},
                      LimitCase{"belowLower", -25.0, -20.0},
                      LimitCase{"exactlyUpper", 120.0, 120.0},
                      LimitCase{"exactlyLower", -20.0, -20.0},
                      LimitCase{"justBelowUpper", 119.99999999999999, 119.99999999999999},
                      LimitCase{"justAboveLower", -19.999999999999996, -19.999999999999996},
                      LimitCase{"negativeZeroPasses", -0.0, -0.0},
                      LimitCase{"plusInfinity", inf, 120.0},
                      LimitCase{"minusInfinity", -inf, -20.0},
                      LimitCase{"nanPasses", nan, nan}),
    [](const auto& info) { return info.param.name; });

// ---- first step ------------------------------------------------------------

struct FirstStepCase {
    std::string name;
    double initialCondition;  // degC
    double reset;             // reset input of the first step
    double expected;          // first output, degC
};

// Shown by its name in test names and failure messages.
void PrintTo(const FirstStepCase& c, std::ostream* os) { *os << c.name; }

class ClampedIntegratorFirstStep : public ::testing::TestWithParam<FirstStepCase> {};

TEST_P(ClampedIntegratorFirstStep, LoadsTheLimitedInitialConditionWhateverTheReset) {
    const FirstStepCase& c = GetParam();
    ClampedIntegrator integrator;
    integrator.initialize();
    const double output = integrator.output(c.initialCondition, c.reset);
    if (std::isnan(c.expected)) {
        EXPECT_TRUE(std::isnan(output));
    } else {
        EXPECT_TRUE(sameBits(output, c.expected));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClampedIntegratorFirstStep,
    ::testing::Values(FirstStepCase{"aboveUpperIsClamped", 135.0, 0.0, 120.0},
                      FirstStepCase{"belowLowerIsClamped", -25.0, 1.0, -20.0},
                      FirstStepCase{"exactlyUpperUnchanged", 120.0, nan, 120.0},
                      FirstStepCase{"exactlyLowerUnchanged", -20.0, -1.0, -20.0},
                      FirstStepCase{"inRangeUnchanged", 47.25, 1.0, 47.25},
                      FirstStepCase{"nanInitialConditionIsLoaded", nan, 1.0, nan}),
    [](const auto& info) { return info.param.name; });

TEST(ClampedIntegrator, InitializeStartsAFreshRun) {
    ClampedIntegrator integrator;
    integrator.initialize();
    EXPECT_TRUE(integrator.loadInitialCondition);
    EXPECT_EQ(static_cast<int>(integrator.previousResetSign), static_cast<int>(resetUndefined));
    EXPECT_TRUE(sameBits(integrator.state, 0.0));

    integrator.output(40.0, 1.0);
    integrator.update(0.5, 1.0);
    ASSERT_FALSE(integrator.loadInitialCondition);

    // A second initialisation loads again, and a positive reset on its first
    // step is still no edge.
    integrator.initialize();
    EXPECT_TRUE(sameBits(integrator.output(12.5, 1.0), 12.5));
    integrator.update(0.0, 1.0);
    EXPECT_TRUE(sameBits(integrator.output(99.0, 1.0), 12.5));
}

// ---- update ----------------------------------------------------------------

struct UpdateCase {
    std::string name;
    double start;     // state loaded on the first step, degC
    double rate;      // K/s
    double expected;  // state after one update, degC
};

// Shown by its name in test names and failure messages.
void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.name; }

class ClampedIntegratorUpdate : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(ClampedIntegratorUpdate, AddsSixtyTimesTheRateThenLimits) {
    const UpdateCase& c = GetParam();
    ClampedIntegrator integrator;
    integrator.initialize();
    ASSERT_TRUE(sameBits(integrator.output(c.start, 0.0), c.start));
    integrator.update(c.rate, 0.0);
    EXPECT_TRUE(sameBits(integrator.state, c.expected));
    // The update shows in the next output, which does not reload on a zero reset.
    EXPECT_TRUE(sameBits(integrator.output(-5.0, 0.0), c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClampedIntegratorUpdate,
    ::testing::Values(UpdateCase{"overshootStopsAtUpper", 110.0, 0.25, 120.0},
                      UpdateCase{"undershootStopsAtLower", -19.0, -0.05, -20.0},
                      UpdateCase{"plusInfiniteRate", 50.0, inf, 120.0},
                      UpdateCase{"minusInfiniteRate", 50.0, -inf, -20.0},
                      // A fixed 60 s step, whatever the timeStep parameter says.
                      UpdateCase{"unitRateAddsSixty", 10.0, 1.0, 70.0},
                      // 60 x rate is rounded before the sum; a fused multiply-add
                      // would give 20.099999999999998.
                      UpdateCase{"productRoundedBeforeSum", 0.1, 0.33333333333333331,
                                 20.100000000000001}),
    [](const auto& info) { return info.param.name; });

TEST(ClampedIntegrator, NanRateStaysUntilARisingEdgeReloads) {
    ClampedIntegrator integrator;
    integrator.initialize();
    integrator.output(50.0, 0.0);
    integrator.update(nan, 0.0);
    EXPECT_TRUE(std::isnan(integrator.state));

    // Neither the limits nor finite rates nor a steady reset clear it.
    EXPECT_TRUE(std::isnan(integrator.output(50.0, 0.0)));
    integrator.update(1.0, 0.0);
    EXPECT_TRUE(std::isnan(integrator.output(50.0, 0.0)));
    integrator.update(-inf, 0.0);
    EXPECT_TRUE(std::isnan(integrator.output(50.0, 0.0)));
    integrator.update(0.0, 0.0);

    EXPECT_TRUE(sameBits(integrator.output(50.0, 1.0), 50.0));
}

// ---- reset bookkeeping -----------------------------------------------------

struct ResetSignCase {
    std::string name;
    double reset;          // reset input of the update
    std::int8_t expected;  // recorded previousResetSign
};

// Shown by its name in test names and failure messages.
void PrintTo(const ResetSignCase& c, std::ostream* os) { *os << c.name; }

class ClampedIntegratorResetSign : public ::testing::TestWithParam<ResetSignCase> {};

TEST_P(ClampedIntegratorResetSign, UpdateRecordsTheSignOfTheReset) {
    const ResetSignCase& c = GetParam();
    ClampedIntegrator integrator;
    integrator.initialize();
    integrator.output(20.0, c.reset);
    integrator.update(0.0, c.reset);
    EXPECT_EQ(static_cast<int>(integrator.previousResetSign), static_cast<int>(c.expected));
    EXPECT_FALSE(integrator.loadInitialCondition);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClampedIntegratorResetSign,
    ::testing::Values(ResetSignCase{"positive", 1.0, resetPositive},
                      ResetSignCase{"smallPositive", 1e-300, resetPositive},
                      ResetSignCase{"plusInfinity", inf, resetPositive},
                      ResetSignCase{"negative", -1.0, resetNegative},
                      ResetSignCase{"minusInfinity", -inf, resetNegative},
                      ResetSignCase{"zero", 0.0, resetZero},
                      ResetSignCase{"negativeZero", -0.0, resetZero},
                      ResetSignCase{"nan", nan, resetUndefined}),
    [](const auto& info) { return info.param.name; });

// Each row drives the integrator for a few steps with the initial conditions
// 10, 20, 30, 40 and a rate of 0.25 K/s (15 K per step): a reload shows as the
// step's initial condition, anything else as the previous output plus 15.
struct ResetSequenceCase {
    std::string name;
    std::vector<double> resets;   // reset input, one per step
    std::vector<double> outputs;  // expected output, one per step, degC
};

// Shown by its name in test names and failure messages.
void PrintTo(const ResetSequenceCase& c, std::ostream* os) { *os << c.name; }

class ClampedIntegratorResetSequence : public ::testing::TestWithParam<ResetSequenceCase> {};

TEST_P(ClampedIntegratorResetSequence, ReloadsOnlyOnARisingEdge) {
    const ResetSequenceCase& c = GetParam();
    ASSERT_EQ(c.resets.size(), c.outputs.size());
    constexpr double rate = 0.25;  // K/s
    ClampedIntegrator integrator;
    integrator.initialize();
    for (std::size_t step = 0; step < c.resets.size(); ++step) {
        const double initialCondition = 10.0 * static_cast<double>(step + 1);
        EXPECT_TRUE(sameBits(integrator.output(initialCondition, c.resets[step]), c.outputs[step]))
            << "step " << step + 1;
        integrator.update(rate, c.resets[step]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClampedIntegratorResetSequence,
    ::testing::Values(
        ResetSequenceCase{"zeroThenPositiveReloadsOnce", {0, 1, 1, 1}, {10, 20, 35, 50}},
        ResetSequenceCase{"negativeThenPositive", {-1, 1}, {10, 20}},
        ResetSequenceCase{"positiveFromTheFirstStepIsNoEdge", {1, 1}, {10, 25}},
        ResetSequenceCase{"nanOnTheFirstStepThenPositive", {nan, 1}, {10, 25}},
        ResetSequenceCase{"nanHidesTheNextPositive", {0, nan, 1}, {10, 25, 40}},
        ResetSequenceCase{"zeroAfterNanRearms", {0, nan, 0, 1}, {10, 25, 40, 40}},
        ResetSequenceCase{"fallingEdgeDoesNotReload", {0, 1, 0, -1}, {10, 20, 35, 50}},
        ResetSequenceCase{"secondRisingEdgeReloadsAgain", {0, 1, 0, 1}, {10, 20, 35, 40}},
        ResetSequenceCase{"negativeAfterPositiveRearms", {1, -1, 1}, {10, 25, 30}}),
    [](const auto& info) { return info.param.name; });

// ---- collector variant -----------------------------------------------------

struct UnloadedUpdateCase {
    std::string name;
    double start;     // degC
    double rate;      // K/s
    double expected;  // degC after one update
};

// Shown by its name in test names and failure messages.
void PrintTo(const UnloadedUpdateCase& c, std::ostream* os) { *os << c.name; }

class UnloadedClampedIntegratorUpdate : public ::testing::TestWithParam<UnloadedUpdateCase> {};

TEST_P(UnloadedClampedIntegratorUpdate, AddsSixtyTimesTheRateThenLimits) {
    const UnloadedUpdateCase& c = GetParam();
    UnloadedClampedIntegrator integrator;
    integrator.state = c.start;
    integrator.update(c.rate);
    EXPECT_TRUE(sameBits(integrator.output(), c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnloadedClampedIntegratorUpdate,
    ::testing::Values(UnloadedUpdateCase{"inRange", 30.0, 0.5, 60.0},
                      UnloadedUpdateCase{"overshootStopsAtUpper", 118.0, 0.1, 120.0},
                      UnloadedUpdateCase{"undershootStopsAtLower", -15.0, -0.1, -20.0},
                      UnloadedUpdateCase{"plusInfiniteRate", 30.0, inf, 120.0},
                      UnloadedUpdateCase{"minusInfiniteRate", 30.0, -inf, -20.0}),
    [](const auto& info) { return info.param.name; });

TEST(UnloadedClampedIntegrator, OutputIsTheStateAsTheLastUpdateLeftIt) {
    UnloadedClampedIntegrator integrator;
    // No limiting in the output phase: only the update clamps.
    integrator.state = 130.0;
    EXPECT_TRUE(sameBits(integrator.output(), 130.0));
    integrator.update(0.0);
    EXPECT_TRUE(sameBits(integrator.output(), 120.0));
}

TEST(UnloadedClampedIntegrator, NanRateStaysForTheRestOfTheRun) {
    UnloadedClampedIntegrator integrator;
    integrator.state = 30.0;
    integrator.update(nan);
    for (const double rate : {0.0, 1.0, -inf, inf}) {
        integrator.update(rate);
        EXPECT_TRUE(std::isnan(integrator.output())) << "rate " << rate;
    }
}

}  // namespace
}  // namespace tervalo
