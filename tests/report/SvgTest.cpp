#include "report/Svg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "PageXml.h"

namespace tervalo::report {
namespace {

using ::testing::ElementsAreArray;
using testing::parsePage;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

struct TickCase {
    const char* name;
    double low;
    double high;
    int steps;
    std::vector<std::string> labels;
};

TEST(SvgTest, TicksFallOnOneTwoFiveSteps) {
    const TickCase cases[] = {
        {"unit range", 0.0, 1.0, 5, {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}},
        {"monthly kWh", 0.0, 4321.0, 5, {"0", "1000", "2000", "3000", "4000", "5000"}},
        {"stacks both sides of zero", -2750.0, 4100.0, 5, {"-3000", "-2000", "-1000", "0", "1000", "2000", "3000", "4000", "5000"}},
        {"temperatures", 18.3, 141.2, 6, {"0", "20", "40", "60", "80", "100", "120", "140", "160"}},
        {"percent", 0.0, 62.4, 5, {"0", "10", "20", "30", "40", "50", "60", "70"}},
        {"small", 0.0011, 0.0049, 5, {"0.001", "0.002", "0.003", "0.004", "0.005"}},
        {"decimal step from 0.3", 0.3, 0.7, 4, {"0.3", "0.4", "0.5", "0.6", "0.7"}},
        {"one value", 5.0, 5.0, 5, {"4.4", "4.6", "4.8", "5.0", "5.2", "5.4", "5.6"}},
        {"all zero", 0.0, 0.0, 5, {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}},
        {"not a number", nan, 3.0, 5, {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}},
        {"reversed", 10.0, 0.0, 5, {"0", "2", "4", "6", "8", "10"}},
        {"week of days", 196.0, 203.0, 8, {"196", "197", "198", "199", "200", "201", "202", "203"}},
    };
    for (const TickCase& c : cases) {
        const Ticks ticks = niceTicks(c.low, c.high, c.steps);
        EXPECT_THAT(tickLabels(ticks), ElementsAreArray(c.labels)) << c.name;
        if (std::isfinite(c.low)) {
            EXPECT_LE(ticks.low, std::min(c.low, c.high)) << c.name;
            EXPECT_GE(ticks.high, std::max(c.low, c.high)) << c.name;
        }
        EXPECT_EQ(ticks.low, ticks.values.front()) << c.name;
        EXPECT_EQ(ticks.high, ticks.values.back()) << c.name;
    }
}

TEST(SvgTest, TickAtZeroIsExactlyZero) {
    const Ticks ticks = niceTicks(-0.3, 0.3, 6);
    ASSERT_THAT(tickLabels(ticks), ElementsAreArray({"-0.3", "-0.2", "-0.1", "0.0", "0.1", "0.2", "0.3"}));
    EXPECT_FALSE(std::signbit(ticks.values[3]));
}

// The rect elements of a rendered chart: x, y, height and data-value.
struct Bar {
    double y = 0.0;
    double height = 0.0;
    double value = 0.0;
};

std::vector<Bar> barsOf(const std::string& svg) {
    std::vector<Bar> bars;
    xmlDocPtr doc = xmlReadMemory(svg.data(), static_cast<int>(svg.size()), "chart.svg", "UTF-8", XML_PARSE_NONET);
    testing::forEachElement(xmlDocGetRootElement(doc), [&](xmlNode* node) {
        if (testing::hasAttribute(node, "data-value") && std::string(reinterpret_cast<const char*>(node->name)) == "rect") {
            bars.push_back({std::stod(testing::attribute(node, "y")), std::stod(testing::attribute(node, "height")),
                            std::stod(testing::attribute(node, "data-value"))});
        }
    });
    xmlFreeDoc(doc);
    return bars;
}

TEST(SvgTest, BarStacksGrowAwayFromZeroOnEachSide) {
    BarChart chart;
    chart.frame.id = "bars";
    chart.categories = {"Jan", "Feb"};
    chart.up = {{"Solar", "#e0912f", {100.0, 300.0}}, {"Backup", "#5b7897", {200.0, nan}}};
    chart.down = {{"Draw-off", "#7fa9a3", {250.0, 200.0}}, {"Losses", "#c2b6a6", {50.0, 40.0}}};
    chart.y.label = "Energy [kWh]";
    const std::string svg = renderBarChart(chart);
    EXPECT_EQ(parsePage(svg).chartPoints.at("bars"), 7);

    // Jan's segments in drawing order: solar, backup, draw-off, losses.
    const std::vector<Bar> bars = barsOf(svg);
    ASSERT_EQ(bars.size(), 7u);
    const double zero = bars[0].y + bars[0].height;  // solar starts at zero
    const double pxPerKWh = bars[0].height / 100.0;
    EXPECT_NEAR(bars[1].y + bars[1].height, bars[0].y, 0.02) << "backup sits on solar";
    EXPECT_NEAR(bars[1].height, 200.0 * pxPerKWh, 0.02);
    EXPECT_NEAR(bars[2].y, zero, 0.02) << "draw-off hangs from zero";
    EXPECT_NEAR(bars[3].y, bars[2].y + bars[2].height, 0.02) << "losses hang from draw-off";
    EXPECT_NEAR(bars[3].height, 50.0 * pxPerKWh, 0.02);
}

TEST(SvgTest, LineBreaksAtMissingValuesAndDotsLonePoints) {
    LineChart chart;
    chart.frame.id = "lines";
    chart.x = {0.0, 1.0, 2.0, 3.0, 4.0};
    chart.series = {{"Tank top", "#2f5d8a", {40.0, nan, 42.0, 43.0, 44.0}}};
    const std::string svg = renderLineChart(chart);
    EXPECT_EQ(parsePage(svg).chartPoints.at("lines"), 4);
    const std::size_t d = svg.find(" d=\"");
    ASSERT_NE(d, std::string::npos);
    const std::string path = svg.substr(d, svg.find('"', d + 4) - d);
    EXPECT_EQ(std::count(path.begin(), path.end(), 'M'), 2) << path;
    EXPECT_EQ(std::count(path.begin(), path.end(), 'L'), 2) << path;
    EXPECT_NE(svg.find("<circle"), std::string::npos) << "the value before the gap has no line of its own";
}

TEST(SvgTest, HeatMapColoursRunFromPaleAtZeroToDarkAtTheTop) {
    HeatMap map;
    map.frame.id = "heat";
    map.columns = {{0.0, 5.0}, {10.0, nan}};
    map.valueLabel = "Power [kW]";
    const std::string svg = renderHeatMap(map);
    EXPECT_EQ(parsePage(svg).chartPoints.at("heat"), 3);
    EXPECT_NE(svg.find("fill=\"" + heatColour(0.0) + "\""), std::string::npos);
    EXPECT_NE(svg.find("fill=\"" + heatColour(0.5) + "\""), std::string::npos);
    EXPECT_NE(svg.find("fill=\"" + heatColour(1.0) + "\""), std::string::npos);
    EXPECT_NE(heatColour(0.0), heatColour(1.0));
    EXPECT_EQ(heatColour(-1.0), heatColour(0.0));
    EXPECT_EQ(heatColour(2.0), heatColour(1.0));
}

TEST(SvgTest, ChartsWithoutDataSayNoDataAndStayWellFormed) {
    BarChart bars;
    bars.frame = {"empty-bars", "Nothing <yet> & none", 400.0, 200.0};
    LineChart lines;
    lines.frame = {"empty-lines", "", 400.0, 200.0};
    lines.series = {{"All missing", "#000", {nan, nan}}};
    lines.x = {1.0, 2.0};
    HeatMap heat;
    heat.frame = {"empty-heat", "", 400.0, 200.0};
    for (const std::string& svg : {renderBarChart(bars), renderLineChart(lines), renderHeatMap(heat)}) {
        const testing::ParsedPage parsed = parsePage(svg);
        ASSERT_TRUE(parsed.wellFormed) << parsed.errors;
        ASSERT_EQ(parsed.chartPoints.size(), 1u);
        EXPECT_EQ(parsed.chartPoints.begin()->second, 0);
        EXPECT_NE(parsed.text.find("No data"), std::string::npos);
        EXPECT_EQ(svg.find("n/a"), std::string::npos) << "every coordinate is a number";
    }
}

}  // namespace
}  // namespace tervalo::report
