#include "storage/StorageTank.h"
#include "support/Bits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace tervalo {
namespace {

using tervalo::testing::bits;

using NodeArray = std::array<double, tankNodeCount>;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Tolerances for figures that are known only to the digits quoted.
constexpr double sixDecimalTolerance = 5e-7;     // degC, figures quoted to 6 decimals
constexpr double fourDecimalTolerance = 5e-5;    // degC, figures quoted to 4 decimals
constexpr double tenthTolerance = 0.05;          // W or kJ/h, figures quoted to 0.1
constexpr double heatFlowTolerance = 1e-8;       // kJ/h, figures quoted in full
constexpr double volumeTolerance = 1e-14;        // m3, a few roundings of sub-step subtractions
constexpr double derivedVolumeTolerance = 1e-12;  // m3, volumes recovered from a temperature rise

// One tank call, defaulting to a type-1 tank in its first step: 0.2 m3,
// 1.57 W/K, equal nodes, 60 s, nothing drawn, no coil flow, no heating.
struct TankCall {
    TankConfig config{
        .volume = 0.2,                          // m3
        .lossCoefficient = 1.57,                // W/K
        .solarCoilTransferCoefficient = 350.0,  // W/K
        .solarCoilHeightFraction = 0.5,
        .backupCoilTransferCoefficient = -1.0,  // W/K
        .backupCoilHeightFraction = 0.0,
        .upperZoneVolumeFraction = 0.561,
        .waterHeatCapacity = 4190.0,            // J/(kg K)
        .backupFluidHeatCapacity = 4190.0,      // J/(kg K)
        .solarFluidHeatCapacity = 3800.0,       // J/(kg K)
        .timeStep = 60.0,                       // s
    };
    TankInputs inputs{
        .coldTemperature = 10.0,          // degC
        .drawFlow = 0.0,                  // kg/s
        .solarInletTemperature = 60.0,    // degC
        .solarFlow = 0.0,                 // kg/s
        .backupInletTemperature = 70.0,   // degC
        .backupFlow = 0.0,                // kg/s
        .surroundingTemperature = 20.0,   // degC
        .carriedDrawVolume = 0.0,         // m3
        .heaterPowers = {},               // W
    };
    NodeArray initialTemperatures = initialTankTemperatures;  // degC, loaded by the reset

    TankOutputs run(TankState& state) const { return computeStorageTank(config, inputs, state); }

    // The call on a tank just reset to the initial temperatures.
    TankOutputs runFresh() const {
        TankState state;
        return runFresh(state);
    }
    TankOutputs runFresh(TankState& state) const {
        resetStorageTank(state, initialTemperatures);
        return run(state);
    }
    int drawOffSubStepsFresh() const {
        TankState state;
        runFresh(state);
        return state.drawOffSubSteps;
    }
};

// A tank whose temperatures reach the inversion removal as loaded: 1 m3
// makes every node 0.25 m3, so the empty draw-off sub-steps are exact, and
// without loss, coil flow or heating nothing else moves them.
TankCall exactTank(const NodeArray& temperatures) {
    TankCall call;
    call.initialTemperatures = temperatures;
    call.config.volume = 1.0;
    call.config.lossCoefficient = 0.0;
    return call;
}

void expectSameBits(const NodeArray& actual, const NodeArray& expected) {
    for (int i = 0; i < tankNodeCount; ++i) {
        EXPECT_EQ(bits(actual[i]), bits(expected[i])) << "node " << i + 1 << ": " << actual[i]
                                                      << " vs " << expected[i];
    }
}

// ---------------------------------------------------------------------------
// First call and lifecycle

TEST(StorageTankLifecycle, ResetLoadsInitialTemperaturesAndTheFirstCallExchangesWithSurroundings) {
    TankState state;
    resetStorageTank(state);
    expectSameBits(state.nodeTemperatures, initialTankTemperatures);
    const TankOutputs out = TankCall{}.run(state);

    expectSameBits(state.stepStartTemperatures, initialTankTemperatures);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(out.nodeTemperatures[i], 18.000225, sixDecimalTolerance) << "node " << i + 1;
    }
    EXPECT_NEAR(out.nodeTemperatures[3], 59.995504, sixDecimalTolerance);
    EXPECT_EQ(bits(out.hotOutletTemperature), bits(out.nodeTemperatures[3]));
    EXPECT_NEAR(out.lossHeatFlow, -48.042, heatFlowTolerance);
    EXPECT_EQ(bits(out.solarCoilOutletTemperature), bits(18.0));
    EXPECT_EQ(out.solarCoilFlow, 0.0);
    EXPECT_EQ(out.remainingDrawVolume, 0.0);
    EXPECT_EQ(out.drawHeatFlow, 0.0);
    EXPECT_EQ(out.solarCoilHeatFlow, 0.0);
    EXPECT_EQ(out.backupHeatFlow, 0.0);
    expectSameBits(state.nodeTemperatures, out.nodeTemperatures);
}

TEST(StorageTankLifecycle, LaterCallsContinueAndResetReloadsTheInitialTemperatures) {
    const TankCall call;
    TankState state;
    resetStorageTank(state);
    const TankOutputs first = call.run(state);
    const TankOutputs second = call.run(state);

    expectSameBits(state.stepStartTemperatures, first.nodeTemperatures);
    EXPECT_LT(second.nodeTemperatures[3], first.nodeTemperatures[3]);

    resetStorageTank(state);
    expectSameBits(state.nodeTemperatures, initialTankTemperatures);

    const TankOutputs afterReset = call.run(state);
    expectSameBits(afterReset.nodeTemperatures, first.nodeTemperatures);
}

// ---------------------------------------------------------------------------
// Draw-off in plug flow, before losses

struct DrawOffCase {
    std::string name;
    double tankDrawFlow;             // kg/s
    double carriedDrawVolume;        // m3
    NodeArray temperatures;          // degC, after the call
    double remainingDrawVolume;      // m3
    double drawHeatFlow;             // kJ/h
};

// Shown by its name in test names and failure messages.
void PrintTo(const DrawOffCase& c, std::ostream* os) { *os << c.name; }

class StorageTankDrawOff : public ::testing::TestWithParam<DrawOffCase> {};

TEST_P(StorageTankDrawOff, PushesSlugsUpFromTheColdInlet) {
    const DrawOffCase& c = GetParam();
    TankCall call;
    call.config.lossCoefficient = 0.0;
    call.inputs.drawFlow = c.tankDrawFlow;
    call.inputs.carriedDrawVolume = c.carriedDrawVolume;
    const TankOutputs out = call.runFresh();

    for (int i = 0; i < tankNodeCount; ++i) {
        EXPECT_NEAR(out.nodeTemperatures[i], c.temperatures[i], sixDecimalTolerance) << "node " << i + 1;
    }
    EXPECT_NEAR(out.remainingDrawVolume, c.remainingDrawVolume, volumeTolerance);
    EXPECT_NEAR(out.drawHeatFlow, c.drawHeatFlow, heatFlowTolerance);
}

// 0.006 m3 into 0.05 m3 nodes at 18, 18, 18, 60 degC with 10 degC mains.
constexpr NodeArray afterOneSmallSlug = {17.04, 17.8848, 17.986176, 54.958341};

INSTANTIATE_TEST_SUITE_P(
    Cases, StorageTankDrawOff,
    ::testing::Values(
        DrawOffCase{"PlugFlowExample", 0.1, 0.0, afterOneSmallSlug, 0.0, -75420.0},
        DrawOffCase{"CarriedVolumeWithoutDraw", 0.0, 0.006, afterOneSmallSlug, 0.0, 0.0},
        DrawOffCase{"DrawAndCarriedVolumeAdd", 0.05, 0.003, afterOneSmallSlug, 0.0, -37710.0},
        // Three slugs of a whole node each; a node mixes in what the node
        // below has just received, so one slug already fills the tank with
        // mains water.
        DrawOffCase{"ThreeKilogramsPerSecondCarriesOver", 3.0, 0.0, {10.0, 10.0, 10.0, 10.0}, 0.03,
                    -2262600.0}),
    [](const auto& info) { return info.param.name; });

TEST(StorageTankDrawOffNaN, NaNDrawVolumeIsSkippedBySlugMinimum) {
    TankCall call;
    call.config.lossCoefficient = 0.0;
    call.inputs.drawFlow = nan;
    const TankOutputs out = call.runFresh();

    // Each sub-step takes a whole node volume, so the tank holds mains water.
    for (int i = 0; i < tankNodeCount; ++i) {
        EXPECT_NEAR(out.nodeTemperatures[i], call.inputs.coldTemperature, sixDecimalTolerance) << "node " << i + 1;
    }
    EXPECT_TRUE(std::isnan(out.remainingDrawVolume));
    EXPECT_TRUE(std::isnan(out.drawHeatFlow));
}

// ---------------------------------------------------------------------------
// Node volumes and the number of draw-off sub-steps

struct SubStepCase {
    std::string name;
    double upperZoneVolumeFraction;
    double backupCoilHeightFraction;
    int subSteps;        // draw-off sub-steps made
    double slugVolume;   // m3, the smallest node volume
};

// Shown by its name in test names and failure messages.
void PrintTo(const SubStepCase& c, std::ostream* os) { *os << c.name; }

class StorageTankSubSteps : public ::testing::TestWithParam<SubStepCase> {};

TEST_P(StorageTankSubSteps, DisplaceTheSmallestNodeVolumeEach) {
    const SubStepCase& c = GetParam();
    TankCall call;
    call.inputs.carriedDrawVolume = 1.0;  // more than the tank holds
    call.config.upperZoneVolumeFraction = c.upperZoneVolumeFraction;
    call.config.backupCoilHeightFraction = c.backupCoilHeightFraction;
    TankState state;
    const TankOutputs out = call.runFresh(state);

    EXPECT_EQ(state.drawOffSubSteps, c.subSteps);
    double expected = call.inputs.carriedDrawVolume;
    for (int k = 0; k < c.subSteps; ++k) {
        expected = expected - c.slugVolume;
    }
    if (c.subSteps == 0) {
        EXPECT_EQ(bits(out.remainingDrawVolume), bits(call.inputs.carriedDrawVolume));
    } else {
        EXPECT_NEAR(out.remainingDrawVolume, expected, volumeTolerance);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StorageTankSubSteps,
    ::testing::Values(
        SubStepCase{"Uniform", 0.561, 0.0, 3, 0.05},
        SubStepCase{"UniformWhateverUpperZoneFraction", 0.9, 0.0, 3, 0.05},
        SubStepCase{"TwoZoneExample", 0.561, 0.2, 3, 0.0439},       // floor(2 / 0.439) = 4
        SubStepCase{"TwoZoneSmallUpperZone", 0.3, 0.2, 5, 0.03},    // floor(2 / 0.3) = 6
        SubStepCase{"TwoZoneQuarterUpperZone", 0.25, 0.2, 7, 0.025},  // floor(2 / 0.25) = 8
        // The thinnest zones that are resolved exactly use the whole cap.
        SubStepCase{"ThinnestResolvedUpperZone", smallestResolvedZoneFraction, 0.2,
                    maxDrawOffSubSteps, smallestResolvedZoneFraction * 0.2 / 2.0},
        SubStepCase{"ThinnestResolvedLowerZone", largestResolvedUpperZoneFraction, 0.2,
                    maxDrawOffSubSteps, (1.0 - largestResolvedUpperZoneFraction) * 0.2 / 2.0},
        // A zone without volume is widened to the thinnest resolved one.
        SubStepCase{"EmptyUpperZone", 0.0, 0.2, maxDrawOffSubSteps, smallestResolvedZoneFraction * 0.2 / 2.0},
        SubStepCase{"EmptyLowerZone", 1.0, 0.2, maxDrawOffSubSteps,
                    (1.0 - largestResolvedUpperZoneFraction) * 0.2 / 2.0},
        SubStepCase{"NaNUpperZoneFraction", nan, 0.2, 0, 0.0},
        SubStepCase{"UpperZoneFractionAboveOne", 1.5, 0.2, 0, 0.0}),  // bound -4
    [](const auto& info) { return info.param.name; });

// The two thresholds are the exact edges of floor(2 / mu) <= maxSubStepBound.
TEST(StorageTankZoneResolution, ThresholdsAreTheExactEdgesOfTheLargestBound) {
    const double below = std::nextafter(smallestResolvedZoneFraction, 0.0);
    EXPECT_LE(std::floor(2.0 / smallestResolvedZoneFraction), maxSubStepBound);
    EXPECT_GT(std::floor(2.0 / below), maxSubStepBound);

    const double above = std::nextafter(largestResolvedUpperZoneFraction, 1.0);
    EXPECT_LE(std::floor(2.0 / (1.0 - largestResolvedUpperZoneFraction)), maxSubStepBound);
    EXPECT_GT(std::floor(2.0 / (1.0 - above)), maxSubStepBound);
    EXPECT_EQ(maxDrawOffSubSteps, static_cast<int>(maxSubStepBound) - 1);
}

// ---------------------------------------------------------------------------
// A bounded step for every upper zone share

constexpr double smallestDenormal = std::numeric_limits<double>::denorm_min();

// What a sequence of calls left and the most sub-steps any of them made.
struct TankSequence {
    TankOutputs last;
    double drawHeat = 0.0;    // kJ/h, summed over the calls
    double solarHeat = 0.0;   // kJ/h
    double backupHeat = 0.0;  // kJ/h
    double lossHeat = 0.0;    // kJ/h
    int mostSubSteps = 0;
    bool allFinite = true;    // every output of every call finite
};

// 24 calls of a two-zone tank through no draw, small, whole-tank and medium
// draws, with solar and backup coil flow and a node-3 element on and off.
TankSequence runDrawSequence(double upperZoneVolumeFraction, double backupCoilHeightFraction) {
    TankCall call;
    call.config.upperZoneVolumeFraction = upperZoneVolumeFraction;
    call.config.backupCoilHeightFraction = backupCoilHeightFraction;
    call.config.backupCoilTransferCoefficient = 350.0;
    TankSequence sequence;
    TankState state;
    resetStorageTank(state);
    for (int k = 0; k < 24; ++k) {
        constexpr std::array<double, 4> drawFlows = {0.0, 0.05, 3.0, 0.4};  // kg/s
        call.inputs.drawFlow = drawFlows[k % 4];
        call.inputs.solarFlow = (k % 3 == 0) ? 0.0 : 0.05;
        call.inputs.backupFlow = (k % 2 == 0) ? 0.2 : 0.0;
        call.inputs.heaterPowers = {0.0, 0.0, (k % 5 == 0) ? 1500.0 : 0.0, 0.0};
        const TankOutputs out = call.run(state);
        call.inputs.carriedDrawVolume = out.remainingDrawVolume;
        sequence.drawHeat += out.drawHeatFlow;
        sequence.solarHeat += out.solarCoilHeatFlow;
        sequence.backupHeat += out.backupHeatFlow;
        sequence.lossHeat += out.lossHeatFlow;
        sequence.mostSubSteps = std::max(sequence.mostSubSteps, state.drawOffSubSteps);
        for (const double value : out.nodeTemperatures) {
            sequence.allFinite = sequence.allFinite && std::isfinite(value);
        }
        for (const double value : {out.solarCoilOutletTemperature, out.remainingDrawVolume, out.drawHeatFlow,
                                   out.solarCoilHeatFlow, out.backupHeatFlow, out.lossHeatFlow}) {
            sequence.allFinite = sequence.allFinite && std::isfinite(value);
        }
        sequence.last = out;
    }
    return sequence;
}

void expectSameSequence(const TankSequence& actual, const TankSequence& expected) {
    expectSameBits(actual.last.nodeTemperatures, expected.last.nodeTemperatures);
    EXPECT_EQ(bits(actual.last.remainingDrawVolume), bits(expected.last.remainingDrawVolume));
    EXPECT_EQ(bits(actual.drawHeat), bits(expected.drawHeat));
    EXPECT_EQ(bits(actual.solarHeat), bits(expected.solarHeat));
    EXPECT_EQ(bits(actual.backupHeat), bits(expected.backupHeat));
    EXPECT_EQ(bits(actual.lossHeat), bits(expected.lossHeat));
}

struct BoundedStepCase {
    std::string name;
    double upperZoneVolumeFraction;
    double usedFraction;  // the share the split uses; NaN when it is the given one
    bool finite;          // every result stays finite
};

class StorageTankBoundedStep : public ::testing::TestWithParam<BoundedStepCase> {};

TEST_P(StorageTankBoundedStep, EndsWithinTheCapAndWidensOnlyZonesTooThinToResolve) {
    const BoundedStepCase& c = GetParam();
    const TankSequence sequence = runDrawSequence(c.upperZoneVolumeFraction, 0.66);
    EXPECT_LE(sequence.mostSubSteps, maxDrawOffSubSteps);
    EXPECT_EQ(sequence.allFinite, c.finite);

    const TankZoneSplit split = splitTankZones(c.upperZoneVolumeFraction, 0.66, 0.5);
    EXPECT_TRUE(split.twoZones);
    const bool widened = !std::isnan(c.usedFraction);
    EXPECT_EQ(split.widened, widened);
    if (widened) {
        EXPECT_EQ(bits(split.upperZoneVolumeFraction), bits(c.usedFraction));
        // A widened tank is the tank with the resolved share, bit for bit.
        expectSameSequence(sequence, runDrawSequence(c.usedFraction, 0.66));
    } else {
        EXPECT_EQ(bits(split.upperZoneVolumeFraction), bits(c.upperZoneVolumeFraction));
    }
}

constexpr double widenedUpper = smallestResolvedZoneFraction;
constexpr double widenedLower = largestResolvedUpperZoneFraction;

INSTANTIATE_TEST_SUITE_P(
    Cases, StorageTankBoundedStep,
    ::testing::Values(
        BoundedStepCase{"Example", 0.561, nan, true},
        BoundedStepCase{"ThinButResolved", 0.001, nan, true},
        BoundedStepCase{"OneInAMillion", 1e-6, widenedUpper, true},
        BoundedStepCase{"OneInABillion", 1e-9, widenedUpper, true},
        BoundedStepCase{"OneInATrillion", 1e-12, widenedUpper, true},
        BoundedStepCase{"OneInAQuintillion", 1e-18, widenedUpper, true},
        BoundedStepCase{"SmallestDenormal", smallestDenormal, widenedUpper, true},
        BoundedStepCase{"Zero", 0.0, widenedUpper, true},
        BoundedStepCase{"NegativeZero", -0.0, widenedUpper, true},
        BoundedStepCase{"OneMinusATrillionth", 1.0 - 1e-12, widenedLower, true},
        BoundedStepCase{"OneMinusAnUlp", std::nextafter(1.0, 0.0), widenedLower, true},
        BoundedStepCase{"One", 1.0, widenedLower, true},
        // No sub-step at all; the values are kept, whatever they make of the tank.
        BoundedStepCase{"Negative", -0.25, nan, true},
        BoundedStepCase{"AboveOne", 1.5, nan, true},
        BoundedStepCase{"NaN", nan, nan, false},
        BoundedStepCase{"PlusInfinity", inf, nan, false},
        BoundedStepCase{"MinusInfinity", -inf, nan, false}),
    [](const auto& info) { return info.param.name; });

TEST(StorageTankZoneResolution, NodeVolumesAreThoseOfTheSplitUsed) {
    TankConfig config = TankCall{}.config;
    config.backupCoilHeightFraction = 0.66;
    config.upperZoneVolumeFraction = 0.0;
    const NodeArray volumes = tankNodeVolumes(config);
    const double upper = (smallestResolvedZoneFraction * 0.2) / 2.0;
    const double lower = ((1.0 - smallestResolvedZoneFraction) * 0.2) / 2.0;
    expectSameBits(volumes, {lower, lower, upper, upper});
}

TEST(StorageTankZoneResolution, UniformTanksAreNeverWidened) {
    const TankZoneSplit split = splitTankZones(1e-12, 0.0, 0.5);
    EXPECT_FALSE(split.twoZones);
    EXPECT_FALSE(split.widened);
    EXPECT_EQ(bits(split.upperZoneVolumeFraction), bits(1e-12));
}

// Every share that is resolved exactly keeps the bits it always had: final
// temperatures, carried volume and summed heat flows of runDrawSequence,
// pinned from the draw-off as it was before the step was bounded.
struct PinnedTankCase {
    std::string name;
    double upperZoneVolumeFraction;
    std::array<std::uint64_t, 10> pinned;  // nodes 1-4, solar coil outlet, carried volume, four heat sums
};

class StorageTankPinned : public ::testing::TestWithParam<PinnedTankCase> {};

TEST_P(StorageTankPinned, ResolvedSharesKeepTheirBits) {
    const PinnedTankCase& c = GetParam();
    const bool twoZone = c.name != "Uniform";
    const TankSequence s = runDrawSequence(c.upperZoneVolumeFraction, twoZone ? 0.66 : 0.0);
    const std::array<double, 10> actual = {s.last.nodeTemperatures[0], s.last.nodeTemperatures[1],
                                           s.last.nodeTemperatures[2], s.last.nodeTemperatures[3],
                                           s.last.solarCoilOutletTemperature, s.last.remainingDrawVolume,
                                           s.drawHeat, s.solarHeat, s.backupHeat, s.lossHeat};
    for (std::size_t i = 0; i < actual.size(); ++i) {
        const double expected = std::bit_cast<double>(c.pinned[i]);
        if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(actual[i])) << "value " << i;  // NaN payloads vary between processors
        } else {
            EXPECT_EQ(bits(actual[i]), c.pinned[i]) << "value " << i << ": " << actual[i];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StorageTankPinned,
    ::testing::Values(
        PinnedTankCase{"Example", 0x1.1f3b645a1cac1p-1, {0x4025919c00283d45, 0x4025919c00283d45, 0x4025919c00283d45, 0x4025919c00283d45, 0x40327654b45fce22, 0x0000000000000000, 0xc14682e007e79c3e, 0x411b5942c16dbb82, 0x41259978cfa3afe1, 0x409050770c1501b2}},
        PinnedTankCase{"SmallUpper", 0x1.3333333333333p-2, {0x4026461f214479be, 0x4026461f214479be, 0x4026461f214479bd, 0x4026461f214479bd, 0x403288d431842c15, 0x0000000000000000, 0xc14a5beff9655066, 0x411b430cbe5d4d86, 0x4124fa159d47908a, 0x4090b5338d944ef2}},
        PinnedTankCase{"Thin5", 0x1.999999999999ap-5, {0x4026f44e8bcdc6e8, 0x4026f44e8bcdc6e8, 0x4026f44e8bcdc6e8, 0x4026f44e8bcdc6e8, 0x4032b552adcdbf1b, 0x0000000000000000, 0xc1578ae3dbf07ed0, 0x411b0d6c0b937dc6, 0x4123aeaa7e1de248, 0x4090bdb185c8d646}},
        PinnedTankCase{"Thin1", 0x1.47ae147ae147bp-7, {0x40270541c6413d55, 0x40270541c6413d55, 0x40270541c6413d55, 0x40270541c6413d56, 0x4032bbd4e29d634a, 0x0000000000000000, 0xc157b12aaacb6170, 0x411b07336dac38a5, 0x4124a73a04882829, 0x4090fb91ecaa0023}},
        PinnedTankCase{"ThinnestResolvedUpper", 0x1.ffe001ffe0021p-12, {0x402698f330d05693, 0x402698f330d05693, 0x402698f330d05693, 0x402698f330d05694, 0x40328ce2881ff3d7, 0x0000000000000000, 0xc1966f566062c9e4, 0x411b47cdd4b272e5, 0x4115e4901b5ed8ef, 0x4091ebefb67a0cbb}},
        PinnedTankCase{"ThinnestResolvedLower", 0x1.ffc003ffc003fp-1, {0x402acedc2d316f4a, 0x402acedc2d316f4a, 0x402acedc2d316f4b, 0x402acedc2d316f4b, 0x40334929d2422dea, 0x0000000000000000, 0xc14d3558a94eb074, 0x411b0b98a5e11a35, 0x41255834b464c6f5, 0x4080f7b6ab395fe0}},
        PinnedTankCase{"Thin1e3", 0x1.0624dd2f1a9fcp-10, {0x4026e9d54be69beb, 0x4026e9d54be69beb, 0x4026e9d54be69bea, 0x4026e9d54be69bea, 0x4032afcfebe6081a, 0x0000000000000000, 0xc1863647c8117bcf, 0x411b132bdfe3f83c, 0x41201c79aec59ba5, 0x40912463b6998e6c}},
        PinnedTankCase{"NearOne", 0x1.fd70a3d70a3d7p-1, {0x402ab75a0074319f, 0x402ab75a0074319f, 0x402ab75a0074319f, 0x402ab75a0074319f, 0x4033457955777041, 0x0000000000000000, 0xc14d0afeb2a4f24f, 0x411b0ebf5be13eaa, 0x41255b6cec3085ef, 0x40814bfe6ca5e8f4}},
        PinnedTankCase{"Negative", -0x1p-2, {0x40395463b6a74988, 0x40395463b6a74988, 0x40395463b6a74988, 0x404df234705876e9, 0x403e865d1e84c048, 0x3ff3df3b645a1cac, 0xc16dbeba8bea3604, 0x41159b4c35ba4371, 0x40edb35d99e326d6, 0x407c0d7538f79fef}},
        PinnedTankCase{"AboveOne", 0x1.8p+0, {0xc01fe6485da19ddb, 0x4032016127f72750, 0x4040a58a0bf31131, 0x404df234705876e9, 0x404182bad29045db, 0x3ff3df3b645a1cac, 0xc16dbeba8bea3604, 0x4113f56be9023066, 0x41219e63f22a5732, 0xc0b48325b63c93ca}},
        PinnedTankCase{"NaN", nan, {0x7ff8000000000000, 0x7ff8000000000000, 0x7ff8000000000000, 0x7ff8000000000000, 0x4023049c54e6cb32, 0x3ff3df3b645a1cac, 0x7ff8000000000000, 0x4120dcfae4d27591, 0x412b3a2dbccee0fc, 0xfff8000000000000}},
        PinnedTankCase{"PlusInf", inf, {0xfff8000000000000, 0xfff8000000000000, 0xfff8000000000000, 0xfff8000000000000, 0xfff8000000000000, 0x3ff3df3b645a1cac, 0xfff8000000000000, 0xfff8000000000000, 0xfff8000000000000, 0x7ff8000000000000}},
        PinnedTankCase{"MinusInf", -inf, {0xfff8000000000000, 0xfff8000000000000, 0xfff8000000000000, 0xfff8000000000000, 0xfff8000000000000, 0x3ff3df3b645a1cac, 0xfff8000000000000, 0xfff8000000000000, 0xfff8000000000000, 0x7ff8000000000000}},
        PinnedTankCase{"Uniform", 0x1.19799812dea11p-40, {0x4025225661319867, 0x4025225661319867, 0x4025225661319867, 0x4025225661319868, 0x403265fae5cc509f, 0x0000000000000000, 0xc1476ef881978738, 0x411b68bd8a86d2e0, 0x412b3a2dbccee0fc, 0x4090b737c6c2e338}}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// The empty sub-step that the draw-off leaves out

// A quotient q = RN(x / V) survives RN(RN(V q) / V) whenever V q is normal:
// the draw-off ends without an empty sub-step on that ground. Random values
// over the range the guard admits, and values placed where a round trip is
// most fragile: q at and next to powers of two, V and q whose significands
// multiply to just under and just over 2, tank-like volumes.
TEST(StorageTankEmptySubStep, QuotientsRoundTripThroughTheirDivisor) {
    std::mt19937_64 random(20261224);
    std::uniform_real_distribution<double> significand(1.0, 2.0);
    std::uniform_int_distribution<int> exponent(-250, 250);
    std::uniform_int_distribution<int> ulps(-4, 4);
    auto randomDouble = [&] { return std::ldexp(significand(random), exponent(random)); };
    auto nudge = [&](double value) {  // a few ulps either side
        const int steps = ulps(random);
        for (int k = 0; k < std::abs(steps); ++k) {
            value = std::nextafter(value, steps > 0 ? inf : 0.0);
        }
        return value;
    };
    constexpr std::array<double, 6> typicalNodeVolumes = {0.05, 0.0439, 0.0561, 0.075, 0.0375, 0.0999};

    long checked = 0;
    long failed = 0;
    auto check = [&](double x, double volume) {
        const double q = x / volume;
        const double back = (volume * q) / volume;
        ++checked;
        if (bits(back) != bits(q)) {
            ++failed;
            ADD_FAILURE() << std::hexfloat << "x " << x << " V " << volume << " q " << q << " back " << back;
        }
    };
    for (int k = 0; k < 300000; ++k) {
        const double volume = (k % 3 == 0) ? typicalNodeVolumes[k % typicalNodeVolumes.size()] : nudge(randomDouble());
        check(randomDouble(), volume);                                      // any quotient
        check(nudge(std::ldexp(1.0, exponent(random)) * volume), volume);  // q at or next to 2^e
        const double m = std::ldexp(volume, -std::ilogb(volume));           // V's significand
        check(nudge(std::ldexp(2.0 / m, exponent(random)) * volume), volume);  // significands multiply to about 2
        check(nudge(std::ldexp(significand(random), exponent(random)) * volume), volume);
    }
    EXPECT_EQ(failed, 0) << "of " << checked;

    // For a double that is not such a quotient the round trip can fail: the
    // first sub-step of a call, even an empty one, is always made.
    EXPECT_NE(bits((0.05 * 12.0) / 0.05), bits(12.0));
}

TEST(StorageTankEmptySubStep, IsMadeFirstAndLeftOutAfterASubStep) {
    // A node at 12 degC in a 0.05 m3 node does not survive an empty sub-step;
    // the call makes it, and then stops, the nodes now being quotients.
    TankCall call = exactTank({12.0, 12.0, 12.0, 60.0});
    call.config.volume = 0.2;
    TankState state;
    const TankOutputs empty = call.runFresh(state);
    const double afterEmpty = (0.05 * 12.0) / 0.05;
    expectSameBits(empty.nodeTemperatures, {afterEmpty, afterEmpty, afterEmpty, (0.05 * 60.0) / 0.05});
    EXPECT_EQ(state.drawOffSubSteps, 1);

    // A draw that a single slug takes: one sub-step, the empty second one left out.
    call.inputs.drawFlow = 0.1;
    EXPECT_EQ(call.drawOffSubStepsFresh(), 1);
    // Without the guard's conditions the empty sub-steps are made: a
    // non-finite cold temperature makes every one of them change the nodes.
    call.inputs.coldTemperature = inf;
    EXPECT_EQ(call.drawOffSubStepsFresh(), 3);
}

struct NodeVolumeCase {
    std::string name;
    double upperZoneVolumeFraction;
    double backupCoilHeightFraction;
    NodeArray volumes;  // m3
};

// Shown by its name in test names and failure messages.
void PrintTo(const NodeVolumeCase& c, std::ostream* os) { *os << c.name; }

class StorageTankNodeVolumes : public ::testing::TestWithParam<NodeVolumeCase> {};

// The same electric power in every node raises each by P dt / (rho cp V).
TEST_P(StorageTankNodeVolumes, SetEachNodesHeatCapacity) {
    const NodeVolumeCase& c = GetParam();
    constexpr double power = 1000.0;  // W per node
    TankCall call;
    call.config.lossCoefficient = 0.0;
    call.initialTemperatures = {10.0, 20.0, 30.0, 40.0};
    call.config.upperZoneVolumeFraction = c.upperZoneVolumeFraction;
    call.config.backupCoilHeightFraction = c.backupCoilHeightFraction;
    call.inputs.heaterPowers = {power, power, power, power};
    const TankOutputs out = call.runFresh();

    for (int i = 0; i < tankNodeCount; ++i) {
        const double rise = out.nodeTemperatures[i] - call.initialTemperatures[i];
        const double volume = (power * call.config.timeStep) / (tankWaterDensity * call.config.waterHeatCapacity * rise);
        EXPECT_NEAR(volume, c.volumes[i], derivedVolumeTolerance) << "node " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StorageTankNodeVolumes,
    ::testing::Values(
        NodeVolumeCase{"UniformWithoutBackupCoil", 0.561, 0.0, {0.05, 0.05, 0.05, 0.05}},
        NodeVolumeCase{"TwoZoneExample", 0.561, 0.2, {0.0439, 0.0439, 0.0561, 0.0561}},
        NodeVolumeCase{"TwoZoneSmallUpperZone", 0.3, 0.2, {0.07, 0.07, 0.03, 0.03}}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Coil exchange

struct CoilCase {
    std::string name;
    double inletTemperature;   // degC
    double massFlow;           // kg/s
    double heatCapacity;       // J/(kg K)
    double transferCoefficient;  // W/K
    double zoneTemperature;    // degC
    double outletTemperature;  // degC, to 4 decimals
    double heat;               // W, to 0.1 W
    int passes;
};

// Shown by its name in test names and failure messages.
void PrintTo(const CoilCase& c, std::ostream* os) { *os << c.name; }

class CoilIteration : public ::testing::TestWithParam<CoilCase> {};

TEST_P(CoilIteration, ConvergesOnTheLogMeanBalance) {
    const CoilCase& c = GetParam();
    const CoilExchange coil = coilOutletTemperature(c.inletTemperature, c.massFlow, c.heatCapacity,
                                                    c.transferCoefficient, c.zoneTemperature, 0.0);
    EXPECT_NEAR(coil.outletTemperature, c.outletTemperature, fourDecimalTolerance);
    EXPECT_NEAR(coil.heat, c.heat, tenthTolerance);
    EXPECT_EQ(coil.passes, c.passes);
    EXPECT_EQ(bits(coil.heat),
              bits((c.massFlow * c.heatCapacity) * (c.inletTemperature - coil.outletTemperature)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CoilIteration,
    ::testing::Values(CoilCase{"SolarExample", 60.0, 0.05, 3800.0, 350.0, 20.0, 26.3393, 6395.5, 6},
                      CoilCase{"FedColderThanItsZone", 30.0, 0.2, 3800.0, 350.0, 40.0, 33.6905, -2804.8, 5}),
    [](const auto& info) { return info.param.name; });

struct CoilClampCase {
    std::string name;
    double inletTemperature;   // degC
    double zoneTemperature;    // degC
    double outletTemperature;  // degC, exact
};

// Shown by its name in test names and failure messages.
void PrintTo(const CoilClampCase& c, std::ostream* os) { *os << c.name; }

class CoilClamp : public ::testing::TestWithParam<CoilClampCase> {};

// A flow too small for the tolerance: the root lies within 0.001 K of the
// zone, and the outlet stops at that distance on the inlet's side.
TEST_P(CoilClamp, KeepsTheOutletOffTheZoneTemperature) {
    const CoilClampCase& c = GetParam();
    constexpr double smallFlow = 0.0051778;  // kg/s
    const CoilExchange coil =
        coilOutletTemperature(c.inletTemperature, smallFlow, 3800.0, 350.0, c.zoneTemperature, 0.0);
    EXPECT_EQ(bits(coil.outletTemperature), bits(c.outletTemperature));
    EXPECT_EQ(bits(coil.heat), bits((smallFlow * 3800.0) * (c.inletTemperature - c.outletTemperature)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CoilClamp,
    ::testing::Values(CoilClampCase{"WarmInlet", 60.0, 20.0, 20.0 + coilOutletTolerance},
                      CoilClampCase{"ColdInlet", 20.0, 60.0, 60.0 - coilOutletTolerance}),
    [](const auto& info) { return info.param.name; });

struct CoilIdleCase {
    std::string name;
    double inletTemperature;   // degC
    double massFlow;           // kg/s
    double zoneTemperature;    // degC
    double outletTemperature;  // degC, exact
};

// Shown by its name in test names and failure messages.
void PrintTo(const CoilIdleCase& c, std::ostream* os) { *os << c.name; }

class CoilIdle : public ::testing::TestWithParam<CoilIdleCase> {};

TEST_P(CoilIdle, ExchangesNothing) {
    const CoilIdleCase& c = GetParam();
    constexpr double nodeTemperature = 42.5;  // degC
    const CoilExchange coil = coilOutletTemperature(c.inletTemperature, c.massFlow, 3800.0, 350.0,
                                                    c.zoneTemperature, nodeTemperature);
    EXPECT_EQ(bits(coil.outletTemperature), bits(c.outletTemperature));
    EXPECT_EQ(bits(coil.heat), bits(0.0));
    EXPECT_EQ(coil.passes, 0);
}

const double oneUlpAboveTwenty = std::nextafter(20.0, 100.0);

INSTANTIATE_TEST_SUITE_P(
    Cases, CoilIdle,
    ::testing::Values(
        CoilIdleCase{"NoFlowGivesNodeTemperature", 60.0, 0.0, 20.0, 42.5},
        CoilIdleCase{"NegativeFlowGivesZero", 60.0, -0.1, 20.0, 0.0},
        CoilIdleCase{"NaNFlowGivesZero", 60.0, nan, 20.0, 0.0},
        // The log-mean difference would start as 0/0.
        CoilIdleCase{"InletAtZoneTemperature", 45.0, 0.05, 45.0, 45.0},
        // X1 and X2 both round to the zone temperature.
        CoilIdleCase{"InletWithinRoundingOfZone", oneUlpAboveTwenty, 0.05, 20.0, oneUlpAboveTwenty}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Coils inside the tank

// 0.125 m3 drawn from 0.25 m3 nodes at 20, 40, 50, 60 degC with 10 degC
// mains, exactly: nodes 15, 27.5, 38.75, 49.375 after the draw-off, draw-off
// means 17.5 and 33.75 for nodes 1 and 2.
TankCall halfSlugTank() {
    TankCall call = exactTank({20.0, 40.0, 50.0, 60.0});
    call.inputs.carriedDrawVolume = 0.125;
    return call;
}
constexpr NodeArray afterHalfSlug = {15.0, 27.5, 38.75, 49.375};

struct SolarZoneCase {
    std::string name;
    double solarCoilHeightFraction;
    double zoneTemperature;  // degC
};

// Shown by its name in test names and failure messages.
void PrintTo(const SolarZoneCase& c, std::ostream* os) { *os << c.name; }

class StorageTankSolarZone : public ::testing::TestWithParam<SolarZoneCase> {};

TEST_P(StorageTankSolarZone, SetsTheCoilExchangeAndHeatsNodeOneOnly) {
    const SolarZoneCase& c = GetParam();
    TankCall call = halfSlugTank();
    call.config.solarCoilHeightFraction = c.solarCoilHeightFraction;
    call.inputs.solarFlow = 0.05;
    const TankOutputs out = call.runFresh();

    const CoilExchange expected =
        coilOutletTemperature(call.inputs.solarInletTemperature, call.inputs.solarFlow, call.config.solarFluidHeatCapacity,
                              call.config.solarCoilTransferCoefficient, c.zoneTemperature, afterHalfSlug[0]);
    EXPECT_EQ(bits(out.solarCoilOutletTemperature), bits(expected.outletTemperature));
    EXPECT_EQ(bits(out.solarCoilHeatFlow), bits(3.6 * expected.heat));
    EXPECT_EQ(bits(out.solarCoilFlow), bits(call.inputs.solarFlow));
    EXPECT_GT(out.nodeTemperatures[0], afterHalfSlug[0]);
    for (int i = 1; i < tankNodeCount; ++i) {
        EXPECT_EQ(bits(out.nodeTemperatures[i]), bits(afterHalfSlug[i])) << "node " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StorageTankSolarZone,
    ::testing::Values(
        SolarZoneCase{"WithinNodeOneTakesItsTemperature", 0.1, 15.0},
        SolarZoneCase{"AtNodeShareTakesItsDrawOffMean", 0.25, 17.5},
        SolarZoneCase{"SpanningTwoNodesWeighsTheirMeans", 0.5, (0.25 * 33.75 + 0.25 * 17.5) / 0.5},
        SolarZoneCase{"TallCoilCountsOnlyTheNodeAbove", 1.0, (0.75 * 33.75 + 0.25 * 17.5) / 1.0},
        SolarZoneCase{"NoHeightGivesZero", 0.0, 0.0},
        SolarZoneCase{"NegativeHeightGivesZero", -0.5, 0.0}),
    [](const auto& info) { return info.param.name; });

TEST(StorageTankCoils, WithoutFlowTheOutletIsNodeOneAfterTheDrawOff) {
    const TankOutputs out = halfSlugTank().runFresh();
    EXPECT_EQ(bits(out.solarCoilOutletTemperature), bits(afterHalfSlug[0]));
    EXPECT_EQ(bits(out.solarCoilHeatFlow), bits(0.0));
    expectSameBits(out.nodeTemperatures, afterHalfSlug);
}

TEST(StorageTankCoils, InletAtZoneTemperatureLeavesTheTankAsWithoutFlow) {
    const TankOutputs withoutFlow = halfSlugTank().runFresh();
    TankCall call = halfSlugTank();
    call.inputs.solarInletTemperature = (0.25 * 33.75 + 0.25 * 17.5) / 0.5;  // the zone temperature
    call.inputs.solarFlow = 0.05;
    const TankOutputs out = call.runFresh();

    EXPECT_EQ(bits(out.solarCoilOutletTemperature), bits(call.inputs.solarInletTemperature));
    EXPECT_EQ(bits(out.solarCoilHeatFlow), bits(0.0));
    expectSameBits(out.nodeTemperatures, withoutFlow.nodeTemperatures);
}

TEST(StorageTankCoils, BackupCoilHeatsNodeThreeAndCountsAsBackup) {
    TankCall call;
    call.config.backupCoilHeightFraction = 0.2;  // within node 3: its zone is node 3
    call.config.backupCoilTransferCoefficient = 350.0;
    const TankOutputs withoutFlow = call.runFresh();
    call.inputs.backupFlow = 0.2;
    const TankOutputs coil = call.runFresh();
    call.inputs.heaterPowers = {0.0, 0.0, 1500.0, 0.0};
    const TankOutputs coilAndElement = call.runFresh();

    const CoilExchange expected = coilOutletTemperature(
        call.inputs.backupInletTemperature, call.inputs.backupFlow, call.config.backupFluidHeatCapacity,
        call.config.backupCoilTransferCoefficient, initialTankTemperatures[2], initialTankTemperatures[2]);
    EXPECT_NEAR(coil.backupHeatFlow, 3.6 * expected.heat, heatFlowTolerance);
    EXPECT_GT(coil.nodeTemperatures[2], withoutFlow.nodeTemperatures[2]);
    for (const int i : {0, 1, 3}) {
        EXPECT_EQ(bits(coil.nodeTemperatures[i]), bits(withoutFlow.nodeTemperatures[i])) << "node " << i + 1;
    }
    EXPECT_EQ(bits(coil.solarCoilHeatFlow), bits(0.0));
    EXPECT_EQ(bits(coilAndElement.backupHeatFlow), bits(coil.backupHeatFlow + 5400.0));
}

// ---------------------------------------------------------------------------
// Electric elements

struct ElementCase {
    std::string name;
    int node;               // 1 to 4
    double backupHeatFlow;  // kJ/h, exact
};

// Shown by its name in test names and failure messages.
void PrintTo(const ElementCase& c, std::ostream* os) { *os << c.name; }

class StorageTankElement : public ::testing::TestWithParam<ElementCase> {};

TEST_P(StorageTankElement, HeatsItsNodeButOnlyNodeThreeCountsAsBackup) {
    const ElementCase& c = GetParam();
    constexpr double power = 1500.0;  // W
    const TankCall unheated;
    TankCall heated;
    heated.inputs.heaterPowers[c.node - 1] = power;
    const TankOutputs reference = unheated.runFresh();
    const TankOutputs out = heated.runFresh();

    EXPECT_EQ(bits(out.backupHeatFlow), bits(c.backupHeatFlow));
    for (int i = 0; i < tankNodeCount; ++i) {
        if (i == c.node - 1) {
            // 60 s x 1500 W / (1000 kg/m3 x 4190 J/(kg K) x 0.05 m3)
            EXPECT_NEAR(out.nodeTemperatures[i] - reference.nodeTemperatures[i], 0.4296, fourDecimalTolerance);
        } else {
            EXPECT_EQ(bits(out.nodeTemperatures[i]), bits(reference.nodeTemperatures[i])) << "node " << i + 1;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StorageTankElement,
                         ::testing::Values(ElementCase{"NodeThree", 3, 5400.0},
                                           ElementCase{"NodeFour", 4, 0.0}),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Inversion removal

struct InversionCase {
    std::string name;
    NodeArray entering;  // degC, node 1 first
    NodeArray leaving;   // degC
};

// Shown by its name in test names and failure messages.
void PrintTo(const InversionCase& c, std::ostream* os) { *os << c.name; }

class StorageTankInversion : public ::testing::TestWithParam<InversionCase> {};

TEST_P(StorageTankInversion, MixesFromTheBottomUp) {
    const InversionCase& c = GetParam();
    const TankOutputs out = exactTank(c.entering).runFresh();
    expectSameBits(out.nodeTemperatures, c.leaving);
    EXPECT_EQ(bits(out.hotOutletTemperature), bits(c.leaving[3]));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StorageTankInversion,
    ::testing::Values(
        InversionCase{"NoInversion", {10.0, 20.0, 30.0, 40.0}, {10.0, 20.0, 30.0, 40.0}},
        InversionCase{"PairMeanNotAboveNextNode", {50.0, 40.0, 45.0, 60.0}, {45.0, 45.0, 45.0, 60.0}},
        InversionCase{"PairMeanAboveNextNodeMixesThree",
                      {60.0, 40.0, 45.0, 50.0},
                      {145.0 / 3.0, 145.0 / 3.0, 145.0 / 3.0, 50.0}},
        InversionCase{"ThreeNodeMeanAboveTopMixesAll", {60.0, 40.0, 45.0, 46.0}, {47.75, 47.75, 47.75, 47.75}},
        InversionCase{"TopPair", {40.0, 45.0, 60.0, 50.0}, {40.0, 45.0, 55.0, 55.0}},
        InversionCase{"TwoSeparatePairs", {40.0, 30.0, 50.0, 45.0}, {35.0, 35.0, 47.5, 47.5}},
        // Mixing nodes 2 and 3 leaves node 2 colder than node 1; the passes
        // do not go back.
        InversionCase{"NewInversionBelowIsLeft", {55.0, 60.0, 40.0, 70.0}, {55.0, 50.0, 50.0, 70.0}}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Four coils and four tanks together: each lane the same as alone

void expectSameExchange(const CoilExchange& together, const CoilExchange& alone, std::size_t lane) {
    EXPECT_TRUE(tervalo::testing::sameBits(together.outletTemperature, alone.outletTemperature)) << "lane " << lane;
    EXPECT_TRUE(tervalo::testing::sameBits(together.heat, alone.heat)) << "lane " << lane;
    EXPECT_EQ(together.passes, alone.passes) << "lane " << lane;
}

CoilExchange aloneCoil(const CoilRequest& c) {
    return coilOutletTemperature(c.inletTemperature, c.massFlow, c.fluidHeatCapacity, c.transferCoefficient,
                                 c.zoneTemperature, c.nodeTemperature);
}

struct CoilLanesCase {
    std::string name;
    std::array<CoilRequest, tankBankSize> coils;
};

// Shown by its name in test names and failure messages.
void PrintTo(const CoilLanesCase& c, std::ostream* os) { *os << c.name; }

class CoilsTogether : public ::testing::TestWithParam<CoilLanesCase> {};

TEST_P(CoilsTogether, EveryLaneIsTheLoneCoil) {
    const std::array<CoilRequest, tankBankSize>& coils = GetParam().coils;
    const std::array<CoilExchange, tankBankSize> together = coilOutletTemperatures(coils);
    for (std::size_t lane = 0; lane < tankBankSize; ++lane) {
        expectSameExchange(together[lane], aloneCoil(coils[lane]), lane);
    }
}

constexpr CoilRequest solarExample{60.0, 0.05, 3800.0, 350.0, 20.0, 21.0};     // six passes
constexpr CoilRequest fedColder{30.0, 0.2, 3800.0, 350.0, 40.0, 39.0};         // five passes
constexpr CoilRequest clampedWarm{60.0, 0.0051778, 3800.0, 350.0, 20.0, 21.0}; // stops at the zone
constexpr CoilRequest clampedCold{20.0, 0.0051778, 3800.0, 350.0, 60.0, 59.0};
constexpr CoilRequest noFlow{60.0, 0.0, 3800.0, 350.0, 20.0, 42.5};
constexpr CoilRequest negativeFlow{60.0, -0.1, 3800.0, 350.0, 20.0, 42.5};
constexpr CoilRequest nanFlow{60.0, nan, 3800.0, 350.0, 20.0, 42.5};
constexpr CoilRequest inletAtZone{45.0, 0.05, 3800.0, 350.0, 45.0, 42.5};
constexpr CoilRequest nanInlet{nan, 0.05, 3800.0, 350.0, 20.0, 42.5};
constexpr CoilRequest bigFlow{80.0, 2.0, 3800.0, 50.0, 15.0, 16.0};             // one or two passes

INSTANTIATE_TEST_SUITE_P(
    Cases, CoilsTogether,
    ::testing::Values(
        CoilLanesCase{"AllIdle", {noFlow, noFlow, noFlow, noFlow}},
        CoilLanesCase{"OneLaneIterates", {noFlow, solarExample, noFlow, noFlow}},
        CoilLanesCase{"LastLaneIteratesAlone", {negativeFlow, nanFlow, inletAtZone, fedColder}},
        CoilLanesCase{"DifferentPassCounts", {solarExample, fedColder, bigFlow, clampedWarm}},
        CoilLanesCase{"ClampedBothWays", {clampedCold, clampedWarm, clampedCold, clampedWarm}},
        CoilLanesCase{"NaNInletBesideOthers", {nanInlet, solarExample, noFlow, fedColder}},
        CoilLanesCase{"SameCoilInEveryLane", {solarExample, solarExample, solarExample, solarExample}}),
    [](const auto& info) { return info.param.name; });

// Many coils drawn at random, of every kind above, against the lone coil.
TEST(CoilsTogether, RandomLanesAreTheLoneCoils) {
    std::mt19937_64 random(20261224);
    std::uniform_real_distribution<double> temperature(-10.0, 130.0);
    std::uniform_real_distribution<double> flow(0.0, 0.5);
    std::uniform_real_distribution<double> coefficient(1.0, 2000.0);
    std::uniform_int_distribution<int> kind(0, 9);
    for (int draw = 0; draw < 5000; ++draw) {
        std::array<CoilRequest, tankBankSize> coils;
        for (CoilRequest& coil : coils) {
            coil = {temperature(random), flow(random), 3800.0, coefficient(random), temperature(random),
                    temperature(random)};
            switch (kind(random)) {
                case 0: coil.massFlow = 0.0; break;
                case 1: coil.massFlow = -coil.massFlow; break;
                case 2: coil.zoneTemperature = coil.inletTemperature; break;
                case 3: coil.massFlow = coil.massFlow / 1000.0; break;  // reaches the clamp
                default: break;
            }
        }
        const std::array<CoilExchange, tankBankSize> together = coilOutletTemperatures(coils);
        for (std::size_t lane = 0; lane < tankBankSize; ++lane) {
            expectSameExchange(together[lane], aloneCoil(coils[lane]), lane);
        }
        if (::testing::Test::HasFailure()) {
            FAIL() << "draw " << draw;
        }
    }
}

// Four tanks of different make advanced together for a day of changing
// draw-off, coil flow and heating, against the same four advanced alone.
TEST(StorageTanksTogether, EachTankIsTheLoneTank) {
    std::array<TankCall, tankBankSize> tanks;
    tanks[1].config.volume = 0.3;
    tanks[1].config.backupCoilHeightFraction = 0.3;  // two zones
    tanks[1].config.backupCoilTransferCoefficient = 400.0;
    tanks[2].config.volume = 0.5;
    tanks[2].config.backupCoilHeightFraction = 0.2;
    tanks[2].config.upperZoneVolumeFraction = 1e-5;  // too thin: widened
    tanks[3].config.solarCoilHeightFraction = 0.1;   // within node 1
    tanks[3].config.lossCoefficient = 3.0;

    std::array<TankState, tankBankSize> together;
    std::array<TankState, tankBankSize> alone;
    for (std::size_t k = 0; k < tankBankSize; ++k) {
        resetStorageTank(together[k]);
        resetStorageTank(alone[k]);
    }
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int step = 0; step < 1440; ++step) {
        std::array<TankConfig, tankBankSize> configs;
        std::array<TankInputs, tankBankSize> inputs;
        for (std::size_t k = 0; k < tankBankSize; ++k) {
            configs[k] = tanks[k].config;
            inputs[k] = tanks[k].inputs;
            inputs[k].drawFlow = unit(random) < 0.3 ? 0.2 * unit(random) : 0.0;
            inputs[k].solarFlow = (step / 120) % 2 == 0 ? 0.05 * unit(random) : 0.0;
            inputs[k].solarInletTemperature = 20.0 + 60.0 * unit(random);
            inputs[k].backupFlow = unit(random) < 0.2 ? 0.1 : 0.0;
            inputs[k].heaterPowers[2] = unit(random) < 0.2 ? 2000.0 : 0.0;
            inputs[k].carriedDrawVolume = unit(random) < 0.05 ? 0.01 : 0.0;
        }
        std::array<TankOutputs, tankBankSize> outputsTogether;
        computeStorageTanks(configs, inputs, {&together[0], &together[1], &together[2], &together[3]},
                            {&outputsTogether[0], &outputsTogether[1], &outputsTogether[2], &outputsTogether[3]});
        for (std::size_t k = 0; k < tankBankSize; ++k) {
            const TankOutputs outputsAlone = computeStorageTank(configs[k], inputs[k], alone[k]);
            const TankOutputs& a = outputsTogether[k];
            SCOPED_TRACE("step " + std::to_string(step) + ", tank " + std::to_string(k + 1));
            expectSameBits(a.nodeTemperatures, outputsAlone.nodeTemperatures);
            expectSameBits(together[k].stepStartTemperatures, alone[k].stepStartTemperatures);
            EXPECT_EQ(together[k].drawOffSubSteps, alone[k].drawOffSubSteps);
            for (const auto field : {&TankOutputs::hotOutletTemperature, &TankOutputs::solarCoilOutletTemperature,
                                     &TankOutputs::solarCoilFlow, &TankOutputs::remainingDrawVolume,
                                     &TankOutputs::drawHeatFlow, &TankOutputs::solarCoilHeatFlow,
                                     &TankOutputs::backupHeatFlow, &TankOutputs::lossHeatFlow}) {
                EXPECT_TRUE(tervalo::testing::sameBits(a.*field, outputsAlone.*field));
            }
        }
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
}

}  // namespace
}  // namespace tervalo
