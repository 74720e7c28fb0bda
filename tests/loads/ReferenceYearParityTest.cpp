// The scaled reference draw-off of the default building is the built-in
// reference year's draw-off, bit for bit.
#include <gtest/gtest.h>

#include "loads/ScaledReferenceDraw.h"
#include "runner/ReferenceYear.h"
#include "support/Bits.h"

namespace tervalo::loads {
namespace {

TEST(ScaledReferenceDraw, DefaultBuildingIsTheReferenceYearBitForBit) {
    const runner::ReferenceYear year;
    const DrawFlowSeries flow = scaledReferenceDrawFlow({});
    ASSERT_EQ(flow.size(), static_cast<std::size_t>(runner::ReferenceYear::stepCount));
    long mismatches = 0;
    for (long step = 0; step < runner::ReferenceYear::stepCount; ++step) {
        const double expected = year.inputsAt(step).buildingDrawFlow;
        const auto same = tervalo::testing::sameBits(flow[static_cast<std::size_t>(step)], expected);
        if (!same && ++mismatches <= 3) {
            ADD_FAILURE() << "step " << step << ": " << same.message();
        }
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace tervalo::loads
