// The split of the building's draw-off among the dwelling types.
#include "model/DrawSplit.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "model/ParameterTable.h"
#include "support/Bits.h"

namespace tervalo {
namespace {

using tervalo::testing::bits;

// The split with the shares and the factor of `parameters`, as the step forms it.
DwellingTypeArray splitWith(const Parameters& parameters, double buildingDrawFlow) {
    return splitBuildingDrawOff(dwellingShares(parameters), parameters.drawFlowFactor,
                                buildingDrawFlow);
}

struct DrawSplitCase {
    const char* name;
    double buildingDrawFlow;                          // l/h
    std::array<double, dwellingTypeCount> expected;  // kg/s per dwelling
};

// Shown by its name in test names and failure messages.
void PrintTo(const DrawSplitCase& c, std::ostream* os) { *os << c.name; }

class DrawSplitTest : public ::testing::TestWithParam<DrawSplitCase> {};

TEST_P(DrawSplitTest, QuotientOfWeightsTimesTheBase) {
    const DrawSplitCase& c = GetParam();
    const std::array<double, dwellingTypeCount> flows =
        splitWith(defaultParameters(), c.buildingDrawFlow);
    for (int type = 0; type < dwellingTypeCount; ++type) {
        EXPECT_EQ(bits(flows[type]), bits(c.expected[type])) << "type " << type + 1;
    }
}

// 1000 l/h tells the quotient-first order apart: w * base / W rounds
// differently for every type.
INSTANTIATE_TEST_SUITE_P(
    Defaults, DrawSplitTest,
    ::testing::Values(
        DrawSplitCase{"OneCubicMetrePerHour", 3600.0, {0.00875, 0.0175, 0.02625, 0.035}},
        DrawSplitCase{"QuotientFormedFirst", 1000.0,
                      {0.002430555555555556, 0.004861111111111112, 0.007291666666666667,
                       0.009722222222222224}},
        DrawSplitCase{"NoDraw", 0.0, {0.0, 0.0, 0.0, 0.0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DrawSplit, DwellingsTogetherDrawTheFactorTimesTheBuilding) {
    const Parameters parameters = defaultParameters();
    const std::array<double, dwellingTypeCount> flows = splitWith(parameters, 3600.0);
    const double building = ((parameters.dwellingCount1 * flows[0] +
                              parameters.dwellingCount2 * flows[1]) +
                             parameters.dwellingCount3 * flows[2]) +
                            parameters.dwellingCount4 * flows[3];
    EXPECT_DOUBLE_EQ(building, parameters.drawFlowFactor * 1.0);
}

TEST(DrawSplit, ZeroBuildingWeightGivesNonFiniteFlows) {
    Parameters parameters = defaultParameters();
    parameters.buildingDrawWeight = 0.0;
    for (double flow : splitWith(parameters, 3600.0)) {
        EXPECT_TRUE(std::isinf(flow));
    }
    // Infinite share times a zero draw-off.
    for (double flow : splitWith(parameters, 0.0)) {
        EXPECT_TRUE(std::isnan(flow));
    }
}

}  // namespace
}  // namespace tervalo
