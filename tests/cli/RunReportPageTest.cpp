// The page of a run as a person gets it from the program: well-formed, every
// chart there with data, nothing fetched from elsewhere, and every number it
// prints the summary's own (the JSON written by the same run), to the bit.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "HostTestSupport.h"
#include "PageXml.h"
#include "model/ParameterTable.h"
#include "report/HtmlReport.h"

namespace tervalo::cli {
namespace {

using nlohmann::json;
using testing::ProcessResult;
using testing::runTervalo;
using testing::ScratchDirectory;

std::uint64_t bitsOf(double x) { return std::bit_cast<std::uint64_t>(x); }

// A JSON value as the page writes it: null is an unknown number (NaN).
double number(const json& value) {
    return value.is_null() ? std::numeric_limits<double>::quiet_NaN() : value.get<double>();
}

// What each data-key of the page must hold, from the summary.
std::map<std::string, double> expectedNumbers(const json& summary, double collectorArea) {
    std::map<std::string, double> expected;
    const auto period = [&](const std::string& prefix, const json& energies, const json& indicators) {
        expected[prefix + "tankSolar"] = number(energies["tankSolarEnergyTotal"]);
        expected[prefix + "tankBackup"] = number(energies["tankBackupEnergyTotal"]);
        expected[prefix + "drawOff"] = -number(energies["tankDrawEnergyTotal"]);
        expected[prefix + "tankLosses"] = -number(energies["tankLossEnergyTotal"]);
        expected[prefix + "pipeLosses"] = number(energies["pipeLossEnergy"]);
        expected[prefix + "collectorEnergy"] = number(energies["collectorEnergy"]);
        expected[prefix + "irradiation"] = number(energies["irradiationPerArea"]);
        expected[prefix + "solarFraction"] = number(indicators["solarFraction"]);
        expected[prefix + "collectorEfficiency"] = number(indicators["collectorEfficiency"]);
    };
    const json& months = summary["months"];
    for (std::size_t i = 0; i < months.size(); ++i) {
        period("month." + std::to_string(i) + ".", months[i]["energies"], months[i]["indicators"]);
    }
    period("total.", summary["totals"], summary["indicators"]);
    expected["headline.solarFraction"] = number(summary["indicators"]["solarFraction"]);
    expected["headline.tankSolar"] = number(summary["totals"]["tankSolarEnergyTotal"]);
    expected["headline.tankBackup"] = number(summary["totals"]["tankBackupEnergyTotal"]);
    expected["headline.collectorEfficiency"] = number(summary["indicators"]["collectorEfficiency"]);

    // The audit: the run's balances, then every flagged balance of a month.
    std::vector<json> rows(summary["audit"]["run"].begin(), summary["audit"]["run"].end());
    for (const json& month : summary["audit"]["months"]) {
        for (const json& balance : month["balances"]) {
            if (balance["warning"].get<bool>()) {
                rows.push_back(balance);
            }
        }
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string prefix = "audit." + std::to_string(i) + ".";
        for (const char* field : {"inflows", "outflows", "storedChange", "residual", "residualShare"}) {
            expected[prefix + field] = number(rows[i][field]);
        }
    }

    const json& plant = summary["plant"];
    for (std::size_t i = 0; i < plant["comfort"].size(); ++i) {
        const std::string prefix = "comfort." + std::to_string(i) + ".";
        expected[prefix + "discomfortMinutes"] = number(plant["comfort"][i]["discomfortMinutes"]);
        expected[prefix + "worstShortfall"] = number(plant["comfort"][i]["worstShortfall"]);
    }
    expected["stagnationMinutes"] = number(plant["stagnationMinutes"]);
    expected["highestCollectorTemperature"] = number(plant["highestCollectorTemperature"]);
    expected["highestTankTemperature"] = number(plant["highestTankTemperature"]);

    expected["parameter.collectorArea.value"] = collectorArea;
    expected["parameter.collectorArea.default"] = findParameter("collectorArea")->defaultValue;
    return expected;
}

TEST(RunReportPage, TheReferenceYearsPageHasEveryChartAndTheSummarysNumbers) {
    ScratchDirectory directory;
    const double collectorArea = 50.0;
    const ProcessResult run = runTervalo({"run", "--set", "collectorArea=50", "--report", directory.path("r.html"),
                                          "--json", directory.path("s.json")});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const report::testing::ParsedPage page = report::testing::parsePage(directory.read("r.html"));
    ASSERT_TRUE(page.wellFormed) << page.errors;
    for (const std::string_view id : {report::energyBalanceChartId, report::monthlyIndicatorsChartId,
                                      report::collectorPowerChartId, report::weekTemperaturesChartId,
                                      report::drawOffProfileChartId}) {
        const auto chart = page.chartPoints.find(std::string(id));
        ASSERT_NE(chart, page.chartPoints.end()) << id;
        EXPECT_GT(chart->second, 0) << id;
    }
    // The 8760 hours of the year, the 24 hours of the day; no stagnation in
    // the reference year, so the week is mid-July's.
    EXPECT_EQ(page.chartPoints.at(std::string(report::collectorPowerChartId)), 365 * 24);
    EXPECT_EQ(page.chartPoints.at(std::string(report::drawOffProfileChartId)), 24);
    EXPECT_NE(page.text.find("9 Jul–15 Jul (mid-July)"), std::string::npos);
    for (const std::string& reference : page.references) {
        EXPECT_EQ(reference.rfind('#', 0), 0u) << "fetches " << reference;
    }

    const json summary = json::parse(directory.read("s.json"));
    const std::map<std::string, double> expected = expectedNumbers(summary, collectorArea);
    EXPECT_EQ(page.numbers.size(), expected.size());
    for (const auto& [key, cell] : page.numbers) {
        const auto want = expected.find(key);
        if (want == expected.end()) {
            ADD_FAILURE() << "the page prints " << key << " that the summary does not hold";
            continue;
        }
        const double shown = std::strtod(cell.value.c_str(), nullptr);
        EXPECT_EQ(bitsOf(shown), bitsOf(want->second))
            << key << ": page " << cell.value << " (" << cell.text << "), summary " << want->second;
    }
}

TEST(RunReportPage, AWeekBeyondTheRunIsRefusedAndNothingIsWritten) {
    ScratchDirectory directory;
    const ProcessResult run = runTervalo({"run", "--steps", "20160", "--report", directory.path("r.html"),
                                          "--report-week", "3"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("--report-week 3: the run has 2 weeks"), std::string::npos) << run.err;
    EXPECT_TRUE(directory.entries().empty());
}

TEST(SweepReportPage, EachIndicatorAgainstTheVariedParameterWithTheResultsNumbers) {
    ScratchDirectory directory;
    const ProcessResult run = runTervalo({"sweep", "--vary", "collectorArea=60,20,40", "--steps", "2880", "--jobs",
                                          "2", "--report", directory.path("s.html"), "--json",
                                          directory.path("s.json")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const report::testing::ParsedPage page = report::testing::parsePage(directory.read("s.html"));
    ASSERT_TRUE(page.wellFormed) << page.errors;
    const json results = json::parse(directory.read("s.json"));
    ASSERT_EQ(results.size(), 3u);

    // Solar fraction, collector efficiency, collector yield, backup heat:
    // one chart each, a point per variant, the table in run order.
    const std::vector<std::function<double(const json&)>> indicators = {
        [](const json& r) { return number(r["indicators"]["solarFraction"]); },
        [](const json& r) { return number(r["indicators"]["collectorEfficiency"]); },
        [](const json& r) { return number(r["indicators"]["collectorYieldPerArea"]); },
        [](const json& r) { return number(r["totals"]["tankBackupEnergyTotal"]); },
    };
    std::map<std::string, double> expected;
    for (std::size_t k = 0; k < indicators.size(); ++k) {
        const auto chart = page.chartPoints.find(report::sweepChartId(0, k));
        ASSERT_NE(chart, page.chartPoints.end()) << k;
        EXPECT_EQ(chart->second, 3) << k;
        for (std::size_t i = 0; i < results.size(); ++i) {
            expected["sweep.0." + std::to_string(k) + "." + std::to_string(i)] = indicators[k](results[i]);
        }
    }
    for (std::size_t i = 0; i < results.size(); ++i) {
        expected["sweep.0.parameter." + std::to_string(i)] = number(results[i]["values"]["collectorArea"]);
    }
    EXPECT_EQ(page.numbers.size(), expected.size());
    for (const auto& [key, want] : expected) {
        const auto cell = page.numbers.find(key);
        ASSERT_NE(cell, page.numbers.end()) << key;
        EXPECT_EQ(bitsOf(std::strtod(cell->second.value.c_str(), nullptr)), bitsOf(want)) << key;
    }
}

}  // namespace
}  // namespace tervalo::cli
