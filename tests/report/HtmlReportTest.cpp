#include "report/HtmlReport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

#include "../support/Bits.h"
#include "PageXml.h"
#include "SyntheticReport.h"
#include "report/Format.h"

namespace tervalo::report {
namespace {

using testing::parsePage;
using testing::ParsedPage;
using tervalo::testing::sameBits;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

std::string pageOf(const ReportData& data) {
    std::ostringstream out;
    writeHtmlReport(data, out);
    return out.str();
}

std::string pageOf(const SweepReportData& data) {
    std::ostringstream out;
    writeSweepReport(data, out);
    return out.str();
}

double parsed(const std::string& text) {
    if (text == "nan" || text == "-nan") {
        return nan;
    }
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_EQ(result.ptr, text.data() + text.size()) << text;
    return value;
}

// The page shows `value` under `key`, as `decimals` digits of value * scale
// (all its digits when decimals is allDigits), and carries its exact bits.
constexpr int allDigits = -1;

void expectNumber(const ParsedPage& page, const std::string& key, double value, int decimals, double scale = 1.0) {
    const auto cell = page.numbers.find(key);
    ASSERT_NE(cell, page.numbers.end()) << key;
    const double shown = parsed(cell->second.value);
    if (std::isnan(value)) {
        EXPECT_TRUE(std::isnan(shown)) << key;
        EXPECT_EQ(cell->second.text, "n/a") << key;
    } else {
        EXPECT_TRUE(sameBits(shown, value)) << key;
        EXPECT_EQ(cell->second.text, decimals == allDigits ? roundTrip(value) : formatFixed(value * scale, decimals))
            << key;
    }
}

void expectPeriod(const ParsedPage& page, const std::string& prefix, const PeriodEnergies& e) {
    expectNumber(page, prefix + "tankSolar", e.tankSolar, 1);
    expectNumber(page, prefix + "tankBackup", e.tankBackup, 1);
    expectNumber(page, prefix + "drawOff", e.drawOff, 1);
    expectNumber(page, prefix + "tankLosses", e.tankLosses, 1);
    expectNumber(page, prefix + "pipeLosses", e.pipeLosses, 1);
    expectNumber(page, prefix + "collectorEnergy", e.collectorEnergy, 1);
    expectNumber(page, prefix + "irradiation", e.irradiation, 1);
    expectNumber(page, prefix + "solarFraction", e.solarFraction, 1, 100.0);
    expectNumber(page, prefix + "collectorEfficiency", e.collectorEfficiency, 1, 100.0);
}

// Every number of `data` is in the page, shown and exact.
void expectNumbersOf(const ParsedPage& page, const ReportData& data) {
    for (std::size_t i = 0; i < data.months.size(); ++i) {
        expectPeriod(page, "month." + std::to_string(i) + ".", data.months[i]);
    }
    expectPeriod(page, "total.", data.total);
    expectNumber(page, "headline.solarFraction", data.total.solarFraction, 1, 100.0);
    expectNumber(page, "headline.tankSolar", data.total.tankSolar, 0);
    expectNumber(page, "headline.tankBackup", data.total.tankBackup, 0);
    expectNumber(page, "headline.collectorEfficiency", data.total.collectorEfficiency, 1, 100.0);
    for (const ParameterChange& p : data.changedParameters) {
        expectNumber(page, "parameter." + p.name + ".value", p.value, allDigits);
        expectNumber(page, "parameter." + p.name + ".default", p.defaultValue, allDigits);
    }
    for (std::size_t i = 0; i < data.audit.size(); ++i) {
        const std::string prefix = "audit." + std::to_string(i) + ".";
        expectNumber(page, prefix + "inflows", data.audit[i].inflows, 1);
        expectNumber(page, prefix + "outflows", data.audit[i].outflows, 1);
        expectNumber(page, prefix + "storedChange", data.audit[i].storedChange, 1);
        expectNumber(page, prefix + "residual", data.audit[i].residual, 2);
        expectNumber(page, prefix + "residualShare", data.audit[i].residualShare, 2, 100.0);
    }
    for (std::size_t i = 0; i < data.comfort.types.size(); ++i) {
        const std::string prefix = "comfort." + std::to_string(i) + ".";
        expectNumber(page, prefix + "discomfortMinutes", data.comfort.types[i].discomfortMinutes, 0);
        expectNumber(page, prefix + "worstShortfall", data.comfort.types[i].worstShortfall, 1);
    }
    expectNumber(page, "stagnationMinutes", data.comfort.stagnationMinutes, 0);
    expectNumber(page, "highestCollectorTemperature", data.comfort.highestCollectorTemperature, 1);
    expectNumber(page, "highestTankTemperature", data.comfort.highestTankTemperature, 1);
    // Nothing else: each number of the page comes from the data.
    const std::size_t expected = (data.months.size() + 1) * 9 + 4 + data.changedParameters.size() * 2 +
                                 data.audit.size() * 5 + data.comfort.types.size() * 2 + 3;
    EXPECT_EQ(page.numbers.size(), expected);
}

TEST(HtmlReportTest, PageOfAYearParsesAsXmlWithEveryChartAndNumber) {
    const ReportData data = testing::syntheticYear();
    const ParsedPage page = parsePage(pageOf(data));
    ASSERT_TRUE(page.wellFormed) << page.errors;

    const std::size_t weekValues = data.week.dayOfYear.size() * data.week.series.size();
    const std::map<std::string, long> charts = {
        {std::string(energyBalanceChartId), 12 * 4},
        {std::string(monthlyIndicatorsChartId), 12 * 2},
        {std::string(collectorPowerChartId), 365 * 24},
        {std::string(weekTemperaturesChartId), static_cast<long>(weekValues)},
        {std::string(drawOffProfileChartId), 24},
    };
    EXPECT_EQ(page.chartPoints, charts);
    expectNumbersOf(page, data);

    // Self-contained: nothing to fetch, nothing to run.
    for (const std::string& reference : page.references) {
        EXPECT_EQ(reference.rfind('#', 0), 0u) << reference;
    }
    for (const char* element : {"script", "link", "img", "iframe", "object", "image", "use"}) {
        EXPECT_EQ(std::count(page.elementNames.begin(), page.elementNames.end(), element), 0) << element;
    }
    EXPECT_NE(page.text.find("15–21 July (most stagnation)"), std::string::npos);
    EXPECT_NE(page.text.find("collectorArea"), std::string::npos);
}

TEST(HtmlReportTest, AuditRowsOverTheLimitAreMarked) {
    ReportData data;
    data.audit = {{"Run", "Tank 1", 100.0, 99.0, 0.5, 0.5, 0.005, false},
                  {"Run", "Solar loop", 100.0, 90.0, 0.0, 10.0, 0.1, true}};
    const std::string html = pageOf(data);
    ASSERT_TRUE(parsePage(html).wellFormed);
    const std::size_t warning = html.find("<tr class=\"warning\">");
    ASSERT_NE(warning, std::string::npos);
    EXPECT_LT(html.find("Tank 1"), warning) << "only the loop's row is marked";
    EXPECT_NE(html.find("Solar loop", warning), std::string::npos);
}

struct DegenerateCase {
    const char* name;
    ReportData data;
};

ReportData allZero() {
    ReportData data = testing::syntheticYear();
    for (PeriodEnergies& m : data.months) {
        m = PeriodEnergies{m.label, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, nan, nan};
    }
    for (auto& day : data.collectorPower) {
        day.fill(0.0);
    }
    for (TimeSeries& s : data.week.series) {
        std::fill(s.values.begin(), s.values.end(), 0.0);
    }
    return data;
}

ReportData oneMonth() {
    ReportData data = testing::syntheticYear();
    data.months.resize(1);
    data.collectorPower.resize(31);
    return data;
}

ReportData notANumber() {
    ReportData data = testing::syntheticYear();
    data.months[3].tankSolar = nan;
    data.months[3].solarFraction = nan;
    data.total.collectorEfficiency = std::numeric_limits<double>::infinity();
    data.collectorPower[180].fill(nan);
    data.week.series[0].values.assign(data.week.series[0].values.size(), nan);
    data.drawOffProfile.series[0].values[5] = nan;
    data.comfort.stagnationMinutes = nan;
    data.changedParameters[0].defaultValue = nan;
    data.audit[0].residualShare = nan;
    return data;
}

ReportData awkwardText() {
    ReportData data = testing::syntheticYear();
    data.title = "Plant <A> & \"B\"";
    data.site.push_back({"Weather file", "Z\xFCrich \x01.csv"});
    data.changedParameters[0].name = "a<b";
    data.week.series[1].name = "Tank 'top' & <2>";
    return data;
}

TEST(HtmlReportTest, DegenerateDataStillMakesAWellFormedPage) {
    const DegenerateCase cases[] = {
        {"nothing", ReportData{}},
        {"all zero", allZero()},
        {"one month", oneMonth()},
        {"not a number", notANumber()},
        {"text with markup and bad bytes", awkwardText()},
    };
    for (const DegenerateCase& c : cases) {
        const ParsedPage page = parsePage(pageOf(c.data));
        ASSERT_TRUE(page.wellFormed) << c.name << ": " << page.errors;
        EXPECT_EQ(page.chartPoints.size(), 5u) << c.name;
        expectNumbersOf(page, c.data);
        EXPECT_EQ(page.text.find("nan"), std::string::npos) << c.name;
        EXPECT_EQ(page.text.find("inf"), std::string::npos) << c.name;
    }
}

// A stream that groups thousands and writes a decimal comma.
struct CommaDecimals : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

TEST(HtmlReportTest, PageIgnoresTheStreamLocale) {
    const ReportData data = testing::syntheticYear();
    std::ostringstream local;
    local.imbue(std::locale(std::locale::classic(), new CommaDecimals));
    writeHtmlReport(data, local);
    EXPECT_EQ(local.str(), pageOf(data));
}

TEST(HtmlReportTest, SweepPageHasAChartAndTheValuesOfEachIndicator) {
    SweepReportData data = testing::syntheticSweep();
    // Runs need not come in order of the parameter.
    std::swap(data.curves[0].parameterValues[0], data.curves[0].parameterValues[5]);
    const ParsedPage page = parsePage(pageOf(data));
    ASSERT_TRUE(page.wellFormed) << page.errors;
    const SweepCurve& curve = data.curves[0];
    ASSERT_EQ(curve.indicators.size(), 2u);
    EXPECT_EQ(page.chartPoints,
              (std::map<std::string, long>{{sweepChartId(0, 0), 6}, {sweepChartId(0, 1), 6}}));
    for (std::size_t i = 0; i < curve.parameterValues.size(); ++i) {
        const std::string index = std::to_string(i);
        expectNumber(page, "sweep.0.parameter." + index, curve.parameterValues[i], allDigits);
        expectNumber(page, "sweep.0.0." + index, curve.indicators[0].values[i], 1, 100.0);
        expectNumber(page, "sweep.0.1." + index, curve.indicators[1].values[i], 1);
    }
    EXPECT_TRUE(parsePage(pageOf(SweepReportData{})).wellFormed);
}

}  // namespace
}  // namespace tervalo::report
