#include "loads/PortableMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tervalo::loads {
namespace {

// Against the platform's library over the ranges the generators use, to the
// accuracy the header promises: a few roundings for each of up to ten
// products and twenty terms.
TEST(PortableMath, AgreesWithTheLibraryOverTheRangesUsed) {
    for (double x = 0.0; x <= 700.0; x += 0.37) {
        EXPECT_NEAR(portableExpOfMinus(x), std::exp(-x), 1e-14 * std::exp(-x)) << x;
    }
    for (double x = -8.0; x <= 8.0; x += 0.013) {
        EXPECT_NEAR(portableCos(x), std::cos(x), 1e-14) << x;
    }
}

}  // namespace
}  // namespace tervalo::loads
