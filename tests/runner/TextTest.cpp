// Strict numbers, round-trip formatting, the nearest-name suggestion and the
// splitting of CSV lines.
#include "runner/Text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace tervalo::runner {
namespace {

struct NumberCase {
    const char* name;
    const char* text;
    bool accepted;
    double value;
};

// Shown by its name when a case fails.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }

class ParseFiniteNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ParseFiniteNumber, AcceptsOnlyWholeFiniteNumbers) {
    const NumberCase& c = GetParam();
    const std::optional<double> value = parseFiniteNumber(c.text);
    ASSERT_EQ(value.has_value(), c.accepted) << "'" << c.text << "'";
    if (c.accepted) {
        EXPECT_EQ(*value, c.value);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Text, ParseFiniteNumber,
    ::testing::Values(NumberCase{"Integer", "60", true, 60.0},
                      NumberCase{"Decimal", "0.013", true, 0.013},
                      NumberCase{"Negative", "-1", true, -1.0},
                      NumberCase{"ExplicitPlus", "+2.5", true, 2.5},
                      NumberCase{"Scientific", "4.6296296296296296e-06", true, 4.6296296296296296e-06},
                      NumberCase{"SurroundingBlanks", " \t12.5\r", true, 12.5},
                      NumberCase{"NegativeZero", "-0", true, -0.0},
                      NumberCase{"Empty", "", false, 0.0},
                      NumberCase{"OnlyBlanks", "   ", false, 0.0},
                      NumberCase{"Word", "abc", false, 0.0},
                      NumberCase{"TrailingText", "12abc", false, 0.0},
                      NumberCase{"TwoNumbers", "1 2", false, 0.0},
                      NumberCase{"DecimalComma", "1,5", false, 0.0},
                      NumberCase{"NotANumber", "nan", false, 0.0},
                      NumberCase{"Infinity", "inf", false, 0.0},
                      NumberCase{"NegativeInfinity", "-infinity", false, 0.0},
                      NumberCase{"Overflow", "1e400", false, 0.0},
                      NumberCase{"PlusMinus", "+-1", false, 0.0},
                      NumberCase{"LoneSign", "-", false, 0.0}),
    [](const auto& info) { return info.param.name; });

TEST(Text, EveryDoubleReadsBackToTheSameBits) {
    std::mt19937_64 random(20240601);
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.1,
                                  1.0 / 3.0,
                                  0.036311832389534775,
                                  std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<double>::max(),
                                  -std::numeric_limits<double>::max()};
    for (int i = 0; i < 20000; ++i) {
        const double value = std::bit_cast<double>(random());
        if (std::isfinite(value)) {
            values.push_back(value);
        }
    }
    for (double value : values) {
        const std::string text = roundTrip(value);
        const std::optional<double> back = parseFiniteNumber(text);
        ASSERT_TRUE(back.has_value()) << text;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*back), std::bit_cast<std::uint64_t>(value)) << text;
    }
}

TEST(Text, RoundTripIsTheShortestForm) {
    EXPECT_EQ(roundTrip(60.0), "60");
    EXPECT_EQ(roundTrip(0.1), "0.1");
    EXPECT_EQ(roundTrip(-1.0), "-1");
    EXPECT_EQ(roundTrip(1e-05), "1e-05");
}

TEST(Text, EditDistanceCountsInsertionsDeletionsAndSubstitutions) {
    EXPECT_EQ(editDistance("", ""), 0u);
    EXPECT_EQ(editDistance("tankVolume1", "tankVolume1"), 0u);
    EXPECT_EQ(editDistance("tankVolum1", "tankVolume1"), 1u);   // insertion
    EXPECT_EQ(editDistance("tankVolumee1", "tankVolume1"), 1u); // deletion
    EXPECT_EQ(editDistance("tankVolume2", "tankVolume1"), 1u);  // substitution
    EXPECT_EQ(editDistance("kitten", "sitting"), 3u);
    EXPECT_EQ(editDistance("", "abc"), 3u);
}

TEST(Text, NearestNameIgnoresCaseAndGivesUpWhenNothingIsClose) {
    const std::vector<std::string_view> names = {"tankVolume1", "tankVolume2", "timeStep",
                                                 "collectorArea"};
    EXPECT_EQ(nearestName("tankVolum1", names), "tankVolume1");
    EXPECT_EQ(nearestName("TANKVOLUME2", names), "tankVolume2");
    EXPECT_EQ(nearestName("colectorArea", names), "collectorArea");
    EXPECT_EQ(nearestName("somethingElseEntirely", names), std::nullopt);
    EXPECT_EQ(didYouMean("timestep", names), "; did you mean 'timeStep'?");
    EXPECT_EQ(didYouMean("zzzzzzzzzz", names), "");
}

TEST(Text, CsvFieldsAreTrimmedAndUnquoted) {
    std::vector<std::string_view> fields;
    splitCsvLine(" time , \"irradianceTotal\",3.5,,last\r", fields);
    EXPECT_EQ(fields, (std::vector<std::string_view>{"time", "irradianceTotal", "3.5", "", "last"}));
    splitCsvLine("", fields);
    EXPECT_EQ(fields, (std::vector<std::string_view>{""}));
    splitCsvLine("a,", fields);
    EXPECT_EQ(fields, (std::vector<std::string_view>{"a", ""}));
}

}  // namespace
}  // namespace tervalo::runner
