#include "loads/ScaledReferenceDraw.h"

#include <gtest/gtest.h>

#include "loads/ProfileSummary.h"

namespace tervalo::loads {
namespace {

// The year draws occupants * litres per person * 365: the season's cosine sums
// to nothing over the year and each day's profile to the day's volume. The
// tolerance is the rounding of 525,600 summed steps.
TEST(ScaledReferenceDraw, YearVolumeFollowsTheOccupants) {
    struct Case {
        const char* name;
        ScaledReferenceOptions options;
        double litresPerYear;
    };
    const Case cases[] = {
        {"default building: 100 people at 45 l", {}, 100 * 45.0 * 365},
        {"24 dwellings of 50 people at 45 l", {50, 45}, 50 * 45.0 * 365},
        {"one person at 60 l", {1, 60}, 60.0 * 365},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DrawFlowSeries flow = scaledReferenceDrawFlow(c.options);
        ASSERT_EQ(flow.size(), static_cast<std::size_t>(stepsPerYear));
        const ProfileSummary summary = summarizeProfile(flow, 1, c.options.occupants);
        EXPECT_NEAR(summary.litresPerDay * daysPerYear, c.litresPerYear, 1e-9 * c.litresPerYear);
        EXPECT_NEAR(summary.litresPerPersonDay, c.options.litresPerPersonDay,
                    1e-9 * c.options.litresPerPersonDay);
    }
}

}  // namespace
}  // namespace tervalo::loads
