#include "weather/WeatherSummary.h"

#include <gtest/gtest.h>

#include "EpwFixture.h"

namespace tervalo::weather {
namespace {

struct ChicagoRun {
    WeatherData data;
    SiteSeries site;
    PlaneSeries plane;
    WeatherSummary summary;
};

ChicagoRun runChicago(double tilt, double azimuth) {
    ChicagoRun r;
    EXPECT_TRUE(readWeatherFile(chicagoEpw, r.data).ok);
    EXPECT_TRUE(computeSiteSeries(r.data, SiteOptions{}, r.site).ok);
    PlaneOptions options;
    options.tilt = tilt;
    options.azimuth = azimuth;
    computePlaneSeries(r.site, options, r.plane);
    r.summary = summarizeWeather(r.data, r.site, options, r.plane);
    return r;
}

TEST(WeatherSummary, NamesTheSiteAndTheTypicalYear) {
    const ChicagoRun r = runChicago(40.0, 0.0);
    EXPECT_EQ(r.summary.site, "Chicago Ohare Intl Ap, IL, USA");
    EXPECT_EQ(r.summary.year, "typical year");
    // The file's global horizontal irradiation, every hour's energy kept.
    constexpr double sumRounding = 1e-6;  // kWh/m2: a sum of 525,600 steps
    EXPECT_NEAR(r.summary.horizontalIrradiation, 1406.646, sumRounding);  // 1,406,646 Wh/m2 in the records
    EXPECT_GT(r.summary.planeIrradiation, r.summary.horizontalIrradiation);
    EXPECT_TRUE(r.summary.warnings.empty());
}

TEST(WeatherSummary, WarnsOfAnEquatorFacingPlaneBelowTheHorizontal) {
    // 40 degrees of tilt facing north is "south-facing" with the azimuth's sign convention mistaken.
    struct Case {
        const char* name;
        double tilt, azimuth;
        bool warns;
    };
    const Case cases[] = {
        {"facing north", 40.0, 180.0, false},  // not equator-facing: a low yield is expected
        {"vertical south wall", 90.0, 0.0, true},
        {"south at 40 degrees", 40.0, 0.0, false},
    };
    for (const Case& c : cases) {
        const ChicagoRun r = runChicago(c.tilt, c.azimuth);
        EXPECT_EQ(!r.summary.warnings.empty(), c.warns) << c.name;
    }
}

}  // namespace
}  // namespace tervalo::weather
