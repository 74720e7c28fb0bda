#include "report/Format.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "../support/Bits.h"

namespace tervalo::report {
namespace {

struct EscapeCase {
    const char* name;
    std::string text;
    std::string escaped;
};

TEST(FormatTest, EscapesTextForXml) {
    const EscapeCase cases[] = {
        {"plain", "Tank top, type 1", "Tank top, type 1"},
        {"markup", "<b>a & b</b>", "&lt;b&gt;a &amp; b&lt;/b&gt;"},
        {"quotes", "say \"hi\" 'there'", "say &quot;hi&quot; &apos;there&apos;"},
        {"entity stays literal", "&amp;", "&amp;amp;"},
        {"controls dropped, tab and newline kept", std::string("a\x01" "b\tc\nd\x7f", 9), "ab\tc\nd"},
        {"UTF-8 kept", "15 °C, 40 m², 4 × 800 l, \xF0\x9F\x8C\x9E", "15 °C, 40 m², 4 × 800 l, \xF0\x9F\x8C\x9E"},
        {"stray Latin-1 byte", "Z\xFCrich", "Z\xEF\xBF\xBDrich"},
        {"truncated sequence at the end", "15 \xC2", "15 \xEF\xBF\xBD"},
        {"overlong slash", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const EscapeCase& c : cases) {
        EXPECT_EQ(escapeXml(c.text), c.escaped) << c.name;
    }
}

struct FixedCase {
    const char* name;
    double value;
    int decimals;
    const char* text;
};

TEST(FormatTest, FormatsFixedDecimalsWithoutSignedZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const FixedCase cases[] = {
        {"rounds", 1234.56, 1, "1234.6"},
        {"pads", 12.3, 2, "12.30"},
        {"no decimals", 14.0, 0, "14"},
        {"negative", -0.06, 1, "-0.1"},
        {"tiny negative is zero", -0.04, 1, "0.0"},
        {"negative zero", -0.0, 0, "0"},
        {"large stays fixed", 1e20, 0, "100000000000000000000"},
        {"NaN", nan, 1, "n/a"},
        {"infinity", -inf, 1, "n/a"},
    };
    for (const FixedCase& c : cases) {
        EXPECT_EQ(formatFixed(c.value, c.decimals), c.text) << c.name;
    }
}

TEST(FormatTest, RoundTripReadsBackToTheSameBits) {
    for (const double value : {0.1, 1.0 / 3.0, -2.5e-300, 8760.0, 5e-324, 1.7976931348623157e308}) {
        const std::string text = roundTrip(value);
        double back = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        EXPECT_TRUE(tervalo::testing::sameBits(back, value)) << text;
    }
    EXPECT_EQ(roundTrip(0.1), "0.1");
    EXPECT_EQ(roundTrip(std::numeric_limits<double>::quiet_NaN()), "nan");
}

}  // namespace
}  // namespace tervalo::report
