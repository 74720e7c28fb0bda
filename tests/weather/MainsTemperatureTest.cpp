#include "weather/MainsTemperature.h"

#include <gtest/gtest.h>

#include <cmath>

#include "EpwFixture.h"

namespace tervalo::weather {
namespace {

constexpr double rounding = 1e-9;  // degC: conversions between Celsius and Fahrenheit
constexpr double interpolationRounding = 1e-12;  // degC: one interpolation of values near 10

double celsius(double fahrenheit) { return (fahrenheit - 32.0) / 1.8; }

TEST(MainsTemperature, CorrelationAtItsLandmarks) {
    // At Tavg = 44 degF the ratio is 0.4 and the lag 35 days: the coldest mains on
    // day 50, the warmest half a period (182.56 days) later, 6 degF above the mean on average.
    struct Case {
        const char* name;
        double meanF, spreadF, day;
        bool southern;
        double expectedF;
    };
    const Case cases[] = {
        {"no seasons: mean plus 6", 44.0, 0.0, 123.0, false, 50.0},
        {"coldest, day 50", 44.0, 36.0, 50.0, false, 50.0 - 0.4 * 18.0},
        {"warmest, day 232.56", 44.0, 36.0, 50.0 + 180.0 / 0.986, false, 50.0 + 0.4 * 18.0},
        {"southern: coldest half a year later", 44.0, 36.0, 50.0 - 182.5 + 365.0, true,
         50.0 + 0.4 * 18.0 * std::sin((0.986 * (50.0 + 365.0 - 50.0) - 90.0) * 3.14159265358979323846 / 180.0)},
        {"warm climate: larger swing, shorter lag", 64.0, 20.0, 30.0, false,
         70.0 + 0.6 * 10.0 * std::sin((0.986 * (30.0 - 15.0 - 15.0) - 90.0) * 3.14159265358979323846 / 180.0)},
    };
    for (const Case& c : cases) {
        MainsClimate climate;
        climate.annualMeanAir = celsius(c.meanF);
        climate.monthlyMeanSpread = c.spreadF / 1.8;
        climate.southern = c.southern;
        EXPECT_NEAR(mainsTemperature(climate, c.day), celsius(c.expectedF), rounding) << c.name;
    }
}

TEST(MainsTemperature, ClimateOfAFile) {
    WeatherData data;
    ASSERT_TRUE(readWeatherFile(chicagoEpw, data).ok);
    const MainsClimate climate = mainsClimate(data, data.site.latitude);
    // Means of the file's 8760 dry-bulb values and of its coldest (January) and warmest (July) months.
    constexpr double printed = 1e-5;  // K: the expected values are printed to five decimals
    EXPECT_NEAR(climate.annualMeanAir, 9.98799, printed);
    EXPECT_NEAR(climate.monthlyMeanSpread, 28.78132, printed);
    EXPECT_FALSE(climate.southern);
}

TEST(MainsTemperature, GroundBetweenMidMonths) {
    const std::array<double, 12> monthly = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    struct Case {
        const char* name;
        double day;
        double expected;
    };
    const Case cases[] = {
        {"mid-January", 1.0 + 15.5, 1.0},
        {"mid-July", 1.0 + 181.0 + 15.5, 7.0},
        {"1 January, half-way from mid-December", 1.0, 12.0 + (1.0 - 12.0) * (15.5 / 31.0)},
        {"between mid-March and mid-April", 1.0 + 59.0 + 15.5 + 15.25, 3.5},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(groundTemperature(monthly, c.day), c.expected, interpolationRounding) << c.name;
    }
}

TEST(MainsTemperature, ColdWaterOptionFromItsText) {
    struct Case {
        const char* text;
        bool ok;
        ColdWaterSource source;
        double constant;
    };
    const Case cases[] = {
        {"correlation", true, ColdWaterSource::correlation, 10.0},
        {"ground", true, ColdWaterSource::ground, 10.0},
        {"12.5", true, ColdWaterSource::constant, 12.5},
        {"0", false, ColdWaterSource::correlation, 10.0},
        {"12.5C", false, ColdWaterSource::correlation, 10.0},
        {"", false, ColdWaterSource::correlation, 10.0},
        {"mains", false, ColdWaterSource::correlation, 10.0},
    };
    for (const Case& c : cases) {
        ColdWaterOption option;
        EXPECT_EQ(parseColdWater(c.text, option), c.ok) << c.text;
        EXPECT_EQ(option.source, c.source) << c.text;
        EXPECT_EQ(option.constant, c.constant) << c.text;
    }
}

}  // namespace
}  // namespace tervalo::weather
