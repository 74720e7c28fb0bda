// The degree-argument cosine and the non-finite constants and tests.
#include "core/DegreeCosine.h"
#include "support/Bits.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>

namespace tervalo {
namespace {

using tervalo::testing::sameBits;

constexpr double quietNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr std::uint64_t nonFiniteNaNBits = 0xFFF8000000000000;

TEST(NonFiniteConstants, HaveTheirBitPatterns) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(nonFiniteNaN), nonFiniteNaNBits);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(nonFiniteInf), std::uint64_t{0x7FF0000000000000});
    EXPECT_EQ(std::bit_cast<std::uint64_t>(nonFiniteMinusInf), std::uint64_t{0xFFF0000000000000});
}

TEST(NonFiniteTests, RecogniseOnlyTheirOwnKind) {
    EXPECT_TRUE(isInfinite(inf));
    EXPECT_TRUE(isInfinite(-inf));
    EXPECT_FALSE(isInfinite(std::numeric_limits<double>::max()));
    EXPECT_FALSE(isInfinite(nonFiniteNaN));

    EXPECT_TRUE(isNaN(nonFiniteNaN));
    EXPECT_TRUE(isNaN(quietNaN));  // positive sign bit
    EXPECT_FALSE(isNaN(inf));
    EXPECT_FALSE(isNaN(0.0));
}

struct CosineCase {
    std::string name;
    double degrees;   // angle, degrees
    double expected;  // cosine, compared bit for bit
};

// Shown by its name in test names and failure messages.
void PrintTo(const CosineCase& c, std::ostream* os) { *os << c.name; }

class CosDegrees : public ::testing::TestWithParam<CosineCase> {};

TEST_P(CosDegrees, GivesTheReducedCosineBitForBit) {
    const CosineCase& c = GetParam();
    EXPECT_TRUE(sameBits(cosDegrees(c.degrees), c.expected)) << c.degrees << " degrees";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CosDegrees,
    ::testing::Values(
        CosineCase{"zero", 0.0, 1.0},
        CosineCase{"fullTurn", 360.0, 1.0},
        CosineCase{"twoTurns", 720.0, 1.0},
        // fmod gives -0 here, and cos(-0) is 1.
        CosineCase{"minusTwoTurns", -720.0, 1.0},
        CosineCase{"halfTurn", 180.0, -1.0},
        CosineCase{"minusHalfTurn", -180.0, -1.0},
        // -sin(+0) on the positive side, sin(+0) on the negative side.
        CosineCase{"quarterTurnIsNegativeZero", 90.0, -0.0},
        CosineCase{"minusQuarterTurnIsPositiveZero", -90.0, 0.0},
        CosineCase{"threeQuarterTurnsFoldToMinusQuarter", 270.0, 0.0},
        CosineCase{"fiveQuarterTurnsReduceToQuarter", 450.0, -0.0},
        // -sin(-30 degrees), one ulp below the 0.5000000000000001 of a plain cosine.
        CosineCase{"sixty", 60.0, 0.49999999999999994},
        CosineCase{"minusSixty", -60.0, 0.49999999999999994},
        // The band boundaries belong to the lower band: the cosine at 45, the
        // sine form at 135; the two forms differ in the last bit.
        CosineCase{"fortyFiveUsesCosine", 45.0, 0.7071067811865476},
        CosineCase{"minusFortyFiveUsesCosine", -45.0, 0.7071067811865476},
        CosineCase{"hundredThirtyFiveUsesSine", 135.0, -0.7071067811865475},
        CosineCase{"minusHundredThirtyFiveUsesSine", -135.0, -0.7071067811865475},
        CosineCase{"twoHundredTwentyFiveFoldsToMinus135", 225.0, -0.7071067811865475},
        // fmod reduces 1e20 exactly to 280, which folds to -80: sin(10 degrees).
        CosineCase{"hugeAngleReducesExactly", 1e20, 0.17364817766693033},
        CosineCase{"nan", quietNaN, std::bit_cast<double>(nonFiniteNaNBits)},
        CosineCase{"plusInfinity", inf, std::bit_cast<double>(nonFiniteNaNBits)},
        CosineCase{"minusInfinity", -inf, std::bit_cast<double>(nonFiniteNaNBits)}),
    [](const auto& info) { return info.param.name; });

TEST(CosDegreesPeriod, AnglesWholeTurnsApartGiveIdenticalBits) {
    // The reduction is exact, so adding whole turns cannot move a single bit.
    for (const double degrees : {17.25, 60.0, 89.5, 123.75, 179.5, -33.125, -300.75}) {
        const double base = cosDegrees(degrees);
        for (const double turns : {-3.0, -1.0, 1.0, 2.0, 1000.0}) {
            EXPECT_TRUE(sameBits(cosDegrees(degrees + 360.0 * turns), base))
                << degrees << " degrees plus " << turns << " turns";
        }
    }
}

}  // namespace
}  // namespace tervalo
