#include "loads/TappingCycle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "loads/ProfileSummary.h"
#include "loads/YearFingerprint.h"

namespace tervalo::loads {
namespace {

constexpr double standardCold[] = {tappingStandardColdWater};

// Heat to bring a step's draw from cold water to the set-point, kWh: what the
// taps' demand meter counts.
double demandEnergy(double flow, double setpoint, double cold) {
    return (stepVolume(flow) * tapWaterHeatCapacity * (setpoint - cold)) / joulesPerKilowattHour;
}

// The reference energies of the regulation's Table 1, and one dwelling's day
// summed at the test's cold water of 10 degC against them. The volumes follow
// from V = Q / (rho c (T_set - T_cold)); the tolerance is the rounding of the
// pieces a tapping is cut into.
TEST(TappingCycle, OneDwellingsDayDrawsTheProfilesReferenceEnergy) {
    struct Case {
        TappingProfile profile;
        double energy;           // kWh a day, Table 1
        std::size_t tappings;    // rows of Table 1
    };
    const Case cases[] = {
        {TappingProfile::M, 5.845, 23},
        {TappingProfile::L, 11.655, 24},
        {TappingProfile::XL, 19.07, 30},
        {TappingProfile::XXL, 24.53, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(tappingProfileName(c.profile));
        EXPECT_EQ(tappingCycle(c.profile).size(), c.tappings);
        EXPECT_NEAR(tappingCycleEnergy(c.profile), c.energy, 1e-12);
        for (double setpoint : {40.0, 50.0}) {
            TappingOptions options;
            options.profile = c.profile;
            options.tapSetpointTemperature = setpoint;
            const DrawFlowSeries flow = tappingDrawFlow(options, standardCold);
            for (int day : {0, 180, 364}) {
                double energy = 0.0;
                for (int m = 0; m < stepsPerDay; ++m) {
                    energy += demandEnergy(flow[day * stepsPerDay + m], setpoint, tappingStandardColdWater);
                }
                EXPECT_NEAR(energy, c.energy, 1e-12 * c.energy) << "day " << day << " at " << setpoint;
            }
        }
    }
}

// Forty dwellings: every tapping shifted by at most 30 min, so nothing is
// drawn before 06:30 or after 22:10 (the 21:30 shower, 30 min late, ends by
// 22:07), and the showers of 07:05 do not all fall in one minute.
TEST(TappingCycle, ShiftsSpreadTheDwellingsWithinHalfAnHour) {
    TappingOptions options;
    options.dwellings = 40;
    const DrawFlowSeries flow = tappingDrawFlow(options, standardCold);
    const ProfileSummary summary = summarizeProfile(flow, 40, 100);
    for (int h : {0, 1, 2, 3, 4, 5, 23}) {
        EXPECT_EQ(summary.hourShare[h], 0.0) << h << " h";
    }
    for (int day = 0; day < daysPerYear; ++day) {
        for (int m = 0; m < stepsPerDay; ++m) {
            if (m < 6 * 60 + 30 || m >= 22 * 60 + 10) {
                ASSERT_EQ(flow[day * stepsPerDay + m], 0.0) << "day " << day << " minute " << m;
            }
        }
    }
    constexpr double allShoweringAtOnce = 40 * 6.0 * minutesPerHour;  // l/h
    EXPECT_LT(summary.peakFlow, 0.25 * allShoweringAtOnce);
    EXPECT_NEAR(summary.litresPerDwellingDay,
                5.845 * joulesPerKilowattHour / (tapWaterHeatCapacity * 40.0), 1e-9);
}

TEST(TappingCycle, SameSeedSameYearBitForBit) {
    TappingOptions options;
    options.dwellings = 12;
    options.profile = TappingProfile::XL;
    const std::vector<double> cold(static_cast<std::size_t>(stepsPerYear), 11.5);
    const DrawFlowSeries first = tappingDrawFlow(options, cold);
    const DrawFlowSeries second = tappingDrawFlow(options, cold);
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(double)), 0);
    options.seed += 1;
    EXPECT_NE(tappingDrawFlow(options, cold), first);
}

// Cold water at or above the set-point asks for no heat, and nothing is drawn.
TEST(TappingCycle, NoDrawWithoutATemperatureRise) {
    TappingOptions options;
    options.tapSetpointTemperature = 10.0;
    const DrawFlowSeries flow = tappingDrawFlow(options, standardCold);
    EXPECT_EQ(summarizeProfile(flow, 1, 1).peakFlow, 0.0);
}

// Forty dwellings' M cycle over 10 degC cold water with the default seed,
// pinned like the stochastic year.
TEST(TappingCycle, DefaultYearIsPinned) {
    TappingOptions options;
    options.dwellings = 40;
    EXPECT_EQ(yearFingerprint(tappingDrawFlow(options, standardCold)), 0xB21B26A720F7C2F9ULL);
}

}  // namespace
}  // namespace tervalo::loads
