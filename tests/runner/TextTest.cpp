// Strict numbers, round-trip formatting, the nearest-name suggestion and the
// splitting of CSV lines.
#include "runner/Text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>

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
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*value), std::bit_cast<std::uint64_t>(c.value))
            << *value;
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
                      NumberCase{"NegativeOverflow", "-1e400", false, 0.0},
                      NumberCase{"OverflowFromManyDigits", "1000e306", false, 0.0},
                      NumberCase{"OverflowFromAHugeExponent", "1e99999999999999999999", false, 0.0},
                      // Below the smallest denormal: the nearest double is zero of the sign.
                      NumberCase{"FarBelowTheSmallestDenormal", "1e-400", true, 0.0},
                      NumberCase{"BelowHalfTheSmallestDenormal", "2e-324", true, 0.0},
                      NumberCase{"NegativeBelowTheSmallestDenormal", "-1e-400", true, -0.0},
                      NumberCase{"TinyWithManyDigits", "123456.7e-330", true, 0.0},
                      NumberCase{"TinyWithLeadingZeros", "0.0000001e-320", true, 0.0},
                      NumberCase{"TinyFromAHugeExponent", "+1e-99999999999999999999", true, 0.0},
                      NumberCase{"SmallestDenormal", "4.9e-324", true,
                                 std::numeric_limits<double>::denorm_min()},
                      NumberCase{"Denormal", "1e-310", true, 1e-310},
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

TEST(Text, AHugeNameGetsNoSuggestionAndAShortEcho) {
    const std::vector<std::string_view> names = {"tankVolume1", "collectorArea"};
    const std::string huge(1 << 20, 'x');
    EXPECT_EQ(didYouMean(huge, names), "");
    EXPECT_EQ(didYouMean("tankVolume1xxx", names), "; did you mean 'tankVolume1'?");  // 3 longer
    EXPECT_EQ(didYouMean("tankVolume1xxxx", names), "");                              // 4 longer
    EXPECT_EQ(abbreviate(huge), std::string(maximumEchoLength, 'x') + "...");
    EXPECT_EQ(abbreviate("short"), "short");
    // The cut falls before a two-byte character that would straddle it.
    const std::string accented = std::string(maximumEchoLength - 1, 'a') + "\xC3\xA9tail";
    EXPECT_EQ(abbreviate(accented), std::string(maximumEchoLength - 1, 'a') + "...");
}

TEST(Text, LinesAreCappedAndTheByteOrderMarkSkipped) {
    std::istringstream text("\xEF\xBB\xBF" "first\r\n\nthird\n" +
                            std::string(maximumLineLength, 'y') + "\n" +
                            std::string(maximumLineLength, 'z') + "\nlast");
    LineReader lines(text);
    std::string_view line;
    ASSERT_EQ(lines.next(line), LineReader::Result::line);
    EXPECT_EQ(line, "first\r");
    ASSERT_EQ(lines.next(line), LineReader::Result::line);
    EXPECT_EQ(line, "");
    ASSERT_EQ(lines.next(line), LineReader::Result::line);
    EXPECT_EQ(line, "third");
    ASSERT_EQ(lines.next(line), LineReader::Result::line);  // exactly the cap
    EXPECT_EQ(line.size(), maximumLineLength);
    ASSERT_EQ(lines.next(line), LineReader::Result::line);
    ASSERT_EQ(lines.next(line), LineReader::Result::line);
    EXPECT_EQ(line, "last");  // no final line break
    EXPECT_EQ(lines.next(line), LineReader::Result::end);
    EXPECT_EQ(lines.lineNumber(), 6);
    EXPECT_FALSE(lines.bad());

    // One byte over the cap, with or without a line break after it; a mark
    // on a later line is content.
    for (const std::string& tail : {std::string("\n"), std::string()}) {
        std::istringstream longer("ok\n" + std::string(maximumLineLength + 1, 'y') + tail);
        LineReader reader(longer);
        ASSERT_EQ(reader.next(line), LineReader::Result::line);
        EXPECT_EQ(reader.next(line), LineReader::Result::tooLong);
        EXPECT_EQ(reader.lineNumber(), 2);
    }
    std::istringstream marked("a\n\xEF\xBB\xBF" "b\n");
    LineReader reader(marked);
    ASSERT_EQ(reader.next(line), LineReader::Result::line);
    ASSERT_EQ(reader.next(line), LineReader::Result::line);
    EXPECT_EQ(line, "\xEF\xBB\xBF" "b");
    EXPECT_EQ(lineTooLongMessage(7), "line 7 is longer than 1 MiB");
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
