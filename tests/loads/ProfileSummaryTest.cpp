#include "loads/ProfileSummary.h"

#include <gtest/gtest.h>

#include <vector>

namespace tervalo::loads {
namespace {

// Two days: 60 l/h through 07:00-08:00 on both, 600 l/h for one minute at
// 20:30 on the second.
TEST(ProfileSummary, VolumesPeakAndHourShares) {
    std::vector<double> flow(2 * stepsPerDay, 0.0);
    for (int day = 0; day < 2; ++day) {
        for (int m = 7 * 60; m < 8 * 60; ++m) {
            flow[day * stepsPerDay + m] = 60.0;  // 60 l in the hour
        }
    }
    flow[stepsPerDay + 20 * 60 + 30] = 600.0;  // 10 l
    const ProfileSummary summary = summarizeProfile(flow, 4, 10);
    EXPECT_EQ(summary.days, 2.0);
    EXPECT_DOUBLE_EQ(summary.litresPerDay, 65.0);
    EXPECT_DOUBLE_EQ(summary.litresPerDwellingDay, 16.25);
    EXPECT_DOUBLE_EQ(summary.litresPerPersonDay, 6.5);
    EXPECT_EQ(summary.peakFlow, 600.0);
    EXPECT_DOUBLE_EQ(summary.hourShare[7], 120.0 / 130.0);
    EXPECT_DOUBLE_EQ(summary.hourShare[20], 10.0 / 130.0);
    EXPECT_EQ(summary.hourShare[0], 0.0);
}

}  // namespace
}  // namespace tervalo::loads
