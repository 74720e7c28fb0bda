#include "weather/MinuteWeather.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "EpwFixture.h"

namespace tervalo::weather {
namespace {

// A mean of 60 products keeps the hour's value to a few units of the last bit.
constexpr double energyRounding = 1e-12;  // relative
constexpr double interpolationRounding = 1e-12;  // degC: one interpolation of values near 10
constexpr double transpositionRounding = 1e-9;   // W/m2: the same sums of the horizontal in another order

WeatherData read(const std::string& path) {
    WeatherData data;
    const ReadStatus status = readWeatherFile(path, data);
    EXPECT_TRUE(status.ok) << status.message;
    return data;
}

WeatherData parse(const std::string& text) {
    WeatherData data;
    const ReadStatus status = parseWeatherText(text, "fixture.epw", data);
    EXPECT_TRUE(status.ok) << status.message;
    return data;
}

SiteSeries siteSeries(const WeatherData& data, const SiteOptions& options = SiteOptions{}) {
    SiteSeries series;
    const ReadStatus status = computeSiteSeries(data, options, series);
    EXPECT_TRUE(status.ok) << status.message;
    return series;
}

TEST(MinuteWeather, EachHourKeepsTheFilesEnergy) {
    struct Case {
        const char* name;
        std::string path;
        IrradianceShape shape;
    };
    const Case cases[] = {
        {"Chicago EPW, clear-sky shape", chicagoEpw, IrradianceShape::clearSky},
        {"Chicago EPW, extraterrestrial shape", chicagoEpw, IrradianceShape::extraterrestrial},
        {"Greensboro TMY3, clear-sky shape", greensboroTmy3, IrradianceShape::clearSky},
    };
    for (const Case& c : cases) {
        const WeatherData data = read(c.path);
        SiteOptions options;
        options.shape = c.shape;
        const SiteSeries series = siteSeries(data, options);
        ASSERT_EQ(series.steps, data.records.size() * 60);
        EXPECT_EQ(series.dropped.hours, 0) << c.name;
        for (std::size_t i = 0; i < data.records.size(); ++i) {
            double global = 0.0, diffuse = 0.0;
            for (std::size_t s = i * 60; s < i * 60 + 60; ++s) {
                global += series.globalHorizontal[s];
                diffuse += series.diffuseHorizontal[s];
                if (series.sunUp[s] <= 0.0) {
                    ASSERT_EQ(series.globalHorizontal[s], 0.0) << c.name << ", step " << s;
                }
            }
            const WeatherRecord& r = data.records[i];
            ASSERT_NEAR(global / 60.0, r.globalHorizontal, energyRounding * r.globalHorizontal) << c.name << ", record " << i;
            ASSERT_NEAR(diffuse / 60.0, r.diffuseHorizontal, energyRounding * r.diffuseHorizontal) << c.name << ", record " << i;
        }
    }
}

TEST(MinuteWeather, IrradianceWithTheSunDownIsDroppedAndCounted) {
    // 45 Wh/m2 in the hour after midnight and 30 in the last: the sun is far below the horizon.
    std::string text = epwHeader("Fixture", 1, "6/21", "6/21") + epwDays({{2010, 6, 21}});
    const std::size_t firstLine = text.find("2010,6,21,1,");
    text.replace(firstLine, text.find('\n', firstLine) - firstLine, epwRecord({2010, 6, 21}, 1, 60, 5.5, 45.0, 45.0).substr(0, epwRecord({2010, 6, 21}, 1, 60, 5.5, 45.0, 45.0).size() - 1));
    const std::size_t lastLine = text.find("2010,6,21,24,");
    text.replace(lastLine, text.find('\n', lastLine) - lastLine, epwRecord({2010, 6, 21}, 24, 60, 17.0, 30.0, 30.0).substr(0, epwRecord({2010, 6, 21}, 24, 60, 17.0, 30.0, 30.0).size() - 1));
    const SiteSeries series = siteSeries(parse(text));
    EXPECT_EQ(series.dropped.hours, 2);
    EXPECT_DOUBLE_EQ(series.dropped.energy, 75.0);
    for (std::size_t s = 0; s < 60; ++s) {
        EXPECT_EQ(series.globalHorizontal[s], 0.0);
    }
}

TEST(MinuteWeather, AirTemperatureBetweenRecordsAndRoundTheYear) {
    // The fixture's dry bulb is 5 + h / 2 at the end of hour h.
    const SiteSeries series = siteSeries(parse(epwHeader("Fixture", 1, "1/ 1", "1/ 1") + epwDays({{2010, 1, 1}})));
    struct Case {
        const char* name;
        std::size_t step;
        double expected;  // degC
    };
    const Case cases[] = {
        {"first step: from the last record (17.0) towards the first (5.5)", 0, 17.0 + (5.5 - 17.0) * (0.5 / 60.0)},
        {"middle of hour 3", 2 * 60 + 29, 6.0 + 0.5 * (29.5 / 60.0)},
        {"last step", 24 * 60 - 1, 16.5 + 0.5 * (59.5 / 60.0)},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(series.outdoorTemperature[c.step], c.expected, interpolationRounding) << c.name;
    }
}

TEST(MinuteWeather, SubHourlyRecordsHoldOverTheirInterval) {
    const WeatherData data = parse(epwHeader("Fixture", 4, "6/21", "6/21") + epwDays({{2010, 6, 21}}, 4));
    const SiteSeries series = siteSeries(data);
    ASSERT_EQ(series.steps, 1440u);
    for (std::size_t s = 0; s < series.steps; ++s) {
        ASSERT_EQ(series.globalHorizontal[s], data.records[s / 15].globalHorizontal) << s;
    }
}

TEST(MinuteWeather, CalendarOverridesAndColdWater) {
    const std::string text = epwHeader("Fixture", 1, "2/28", "3/ 1") +
                             epwDays({{2004, 2, 28}, {2004, 2, 29}, {2004, 3, 1}});
    const WeatherData data = parse(text);
    {  // The leap day has its 1440 steps, dated as the file dates them.
        const SiteSeries series = siteSeries(data);
        EXPECT_EQ(series.steps, 3u * 1440u);
        EXPECT_EQ(series.date(1440).month, 2);
        EXPECT_EQ(series.date(1440).day, 29);
        EXPECT_EQ(series.date(2 * 1440).month, 3);
        EXPECT_FALSE(series.typicalYear);
        EXPECT_EQ(series.coldWaterSource, "correlation");
    }
    {  // Overrides move the sun: one hour further west, the same clock sees the sun 15 degrees earlier.
        SiteOptions west;
        west.longitude = data.site.longitude - 15.0;
        const SiteSeries moved = siteSeries(data, west);
        const SiteSeries here = siteSeries(data);
        EXPECT_EQ(moved.site.longitude, -88.5);
        const std::size_t noon = 12 * 60;
        EXPECT_GT(moved.sunZenith(noon), here.sunZenith(noon));
        SiteOptions zone;
        zone.timeZone = data.site.timeZone - 1.0;  // the clock an hour behind UTC more
        const SiteSeries zoned = siteSeries(data, zone);
        // The same sun an hour later by the file's clock, give or take an hour's change of declination.
        EXPECT_NEAR(zoned.sunZenith(noon), here.sunZenith(noon + 60), 0.05);
    }
    {  // Cold water: a constant, or the file's ground temperatures (1 in January ... 12 in December).
        SiteOptions constant;
        constant.coldWater = {ColdWaterSource::constant, 12.5};
        EXPECT_EQ(siteSeries(data, constant).coldWaterTemperature(100), 12.5);
        SiteOptions ground;
        ground.coldWater.source = ColdWaterSource::ground;
        const SiteSeries fromGround = siteSeries(data, ground);
        EXPECT_EQ(fromGround.coldWaterSource, "ground 0.50 m");
        // 1 March lies between mid-February (2) and mid-March (3).
        EXPECT_GT(fromGround.coldWaterTemperature(2 * 1440), 2.0);
        EXPECT_LT(fromGround.coldWaterTemperature(2 * 1440), 3.0);
    }
}

TEST(MinuteWeather, GroundColdWaterNeedsGroundTemperatures) {
    WeatherData data = read(greensboroTmy3);  // TMY3 files give none
    SiteOptions ground;
    ground.coldWater.source = ColdWaterSource::ground;
    SiteSeries series;
    const ReadStatus status = computeSiteSeries(data, ground, series);
    EXPECT_FALSE(status.ok);
    EXPECT_EQ(status.message, greensboroTmy3 + ": the file gives no ground temperatures for the cold water "
                                             "(take the correlation or a constant temperature instead)");
}

TEST(MinuteWeather, PlaneSeriesOfAHorizontalPlaneIsTheHorizontal) {
    const SiteSeries series = siteSeries(read(chicagoEpw));
    for (SkyModel sky : {SkyModel::isotropic, SkyModel::hdkr, SkyModel::perez}) {
        PlaneOptions flat;
        flat.tilt = 0.0;
        flat.sky = sky;
        PlaneSeries plane;
        computePlaneSeries(series, flat, plane);
        for (std::size_t s = 0; s < series.steps; ++s) {
            // Below 5 degrees of elevation the anisotropic models floor cos Z.
            if (sky == SkyModel::isotropic || series.sunZenith(s) < 85.0) {
                ASSERT_NEAR(plane.irradianceTotal[s], series.globalHorizontal[s], transpositionRounding) << s;
            }
        }
    }
}

}  // namespace
}  // namespace tervalo::weather
