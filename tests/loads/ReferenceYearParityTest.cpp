// The scaled reference draw-off of the default building is the built-in
// reference year's draw-off, bit for bit.
#include <gtest/gtest.h>

#include "app/ReferenceYear.h"
#include "loads/ScaledReferenceDraw.h"
#include "support/Bits.h"

namespace tervalo::loads {
namespace {

TEST(ScaledReferenceDraw, DefaultBuildingIsTheReferenceYearBitForBit) {
    const host::ReferenceYear year;
    const DrawFlowSeries flow = scaledReferenceDrawFlow({});
    ASSERT_EQ(flow.size(), static_cast<std::size_t>(host::ReferenceYear::stepCount));
    long mismatches = 0;
    for (long step = 0; step < host::ReferenceYear::stepCount; ++step) {
        host::ReferenceWeather weather;
        year.weatherAt(step, weather);
        if (!tervalo::testing::sameBits(flow[static_cast<std::size_t>(step)], weather.buildingDrawFlow)) {
            if (++mismatches <= 3) {
                ADD_FAILURE() << "step " << step << ": "
                              << tervalo::testing::sameBits(flow[static_cast<std::size_t>(step)],
                                                            weather.buildingDrawFlow)
                                     .message();
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace tervalo::loads
