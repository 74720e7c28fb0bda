// Every step ends: whatever values the host writes into the parameters (NaN,
// infinities, denormals, negatives, absurd magnitudes, zones a hair thin),
// no tank's draw-off takes more than its fixed number of sub-steps. The
// parameter sets are drawn from a seeded generator, so a failure names a set
// that can be replayed.
#include "model/Model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "storage/StorageTank.h"
#include "support/Scenario.h"

namespace tervalo {
namespace {

// splitmix64: a fixed, platform-independent sequence of 64-bit values.
struct SplitMix64 {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
};

// Values a fuzzer reaches for first, in place of a parameter's own value.
constexpr double adversarialValues[] = {
    std::numeric_limits<double>::quiet_NaN(),
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
    0.0,
    -0.0,
    std::numeric_limits<double>::denorm_min(),
    -std::numeric_limits<double>::denorm_min(),
    std::numeric_limits<double>::min(),
    1e-300,
    1e-18,
    1e-12,
    1e-9,
    1.0 - 1e-12,
    1.0,
    -1.0,
    1e300,
    -1e300,
};

// One parameter in three is replaced; the zone fractions and backup coil
// heights, which decide the draw-off's sub-steps, are replaced in every other
// set so that two-zone tanks with thin zones come up often.
Parameters adversarialParameters(SplitMix64& random) {
    Parameters parameters = defaultParameters();
    for (const ParameterInfo& row : parameterTable) {
        if (random.next() % 3 != 0) {
            continue;
        }
        const std::uint64_t pick = random.next() % (std::size(adversarialValues) + 2);
        if (pick < std::size(adversarialValues)) {
            parameters.*row.field = adversarialValues[pick];
        } else {
            // A plausible value of another scale: up to a million times the default.
            parameters.*row.field = row.defaultValue * std::exp2(40.0 * random.unit() - 20.0);
        }
    }
    if (random.next() % 2 == 0) {
        const std::array<double Parameters::*, 4> zones = {
            &Parameters::upperZoneVolumeFraction1, &Parameters::upperZoneVolumeFraction2,
            &Parameters::upperZoneVolumeFraction3, &Parameters::upperZoneVolumeFraction4};
        const std::array<double Parameters::*, 4> backupCoils = {
            &Parameters::backupCoilHeightFraction1, &Parameters::backupCoilHeightFraction2,
            &Parameters::backupCoilHeightFraction3, &Parameters::backupCoilHeightFraction4};
        for (int type = 0; type < 4; ++type) {
            parameters.*backupCoils[type] = 0.66;
            const double thin = std::exp2(-1074.0 * random.unit());
            parameters.*zones[type] = random.next() % 2 == 0 ? thin : 1.0 - thin;
        }
    }
    return parameters;
}

TEST(BoundedStep, NoAdversarialParameterSetMakesATankExceedItsSubStepCap) {
    constexpr int parameterSets = 3000;
    constexpr long stepsPerSet = 12;
    // Steps of the morning draw-off peak with sun, so that tanks draw and coils run.
    constexpr long firstStep = 7 * 60;
    SplitMix64 random{0x5EEDF00Dull};
    ModelInstance instance;
    int mostSubSteps = 0;
    for (int set = 0; set < parameterSets; ++set) {
        instance.parameters = adversarialParameters(random);
        instance.model.initialize();
        for (long step = 0; step < stepsPerSet; ++step) {
            instance.inputs = testing::scenarioInputs(firstStep + step);
            instance.model.step();
            for (int type = 0; type < 4; ++type) {
                const int subSteps = instance.model.state().dwellings[type].tankState().drawOffSubSteps;
                ASSERT_LE(subSteps, maxDrawOffSubSteps)
                    << "parameter set " << set << ", step " << step + 1 << ", type " << type + 1;
                mostSubSteps = std::max(mostSubSteps, subSteps);
            }
        }
    }
    // Thin zones come near the cap, so the bound above is exercised, not idle.
    EXPECT_GT(mostSubSteps, maxDrawOffSubSteps / 2) << "most sub-steps in one call: " << mostSubSteps;
}

}  // namespace
}  // namespace tervalo
