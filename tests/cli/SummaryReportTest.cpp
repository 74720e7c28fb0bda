// The summary as the program shows it: the JSON form and the text report.
#include "cli/SummaryReport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace tervalo::cli {
namespace {

constexpr std::size_t solarTotal = Channel::tankSolarEnergyTotal;
constexpr std::size_t backupTotal = Channel::tankBackupEnergyTotal;
constexpr std::size_t lossTotal = Channel::tankLossEnergyTotal;
constexpr std::size_t deliveredTotal = Channel::tapDeliveredEnergyTotal;
constexpr std::size_t demandTotal = Channel::tapDemandEnergyTotal;
constexpr std::size_t collector = Channel::collectorEnergy;
constexpr std::size_t pipeLoss = Channel::pipeLossEnergy;
constexpr std::size_t irradiation = Channel::irradiationPerArea;

MeterArray plantMeters() {
    MeterArray meters{};
    meters[solarTotal] = 300.0;
    meters[backupTotal] = 700.0;
    meters[lossTotal] = -150.0;
    meters[deliveredTotal] = 990.0;
    meters[demandTotal] = 1000.0;
    meters[collector] = 400.0;
    meters[pipeLoss] = 50.0;
    meters[irradiation] = 20.0;
    return meters;
}

TEST(Summary, JsonCarriesEveryChannelAndNullForWhatIsNotAvailable) {
    MeterArray meters = plantMeters();
    meters[demandTotal] = 0.0;
    const nlohmann::ordered_json json = summaryToJson(runner::summarizeRun(120, meters, {}, 46.6));
    EXPECT_EQ(json["steps"], 120);
    EXPECT_EQ(json["collectorArea"], 46.6);
    ASSERT_EQ(json["totals"].size(), meterCount);
    EXPECT_EQ(json["totals"]["collectorEnergy"], 400.0);
    EXPECT_TRUE(json["indicators"]["tapComfort"].is_null());
    EXPECT_EQ(json["indicators"]["solarFraction"], 0.3);
    EXPECT_TRUE(json["months"].is_array());
    EXPECT_TRUE(json["months"].empty());
}

TEST(Summary, TextShowsTheGroupsAndIndicators) {
    std::ostringstream text;
    writeSummaryText(runner::summarizeRun(120, plantMeters(), {}, 40.0), text);
    const std::string report = text.str();
    for (const char* expected : {"Run of 120 steps of 60 s (0 d 2 h)", "all types", "delivered",
                                 "solar fraction            30.0 %", "collector yield           10.0 kWh/m2",
                                 "collector efficiency      50.0 %", "tank losses              150.0 kWh"}) {
        EXPECT_NE(report.find(expected), std::string::npos) << expected << "\n" << report;
    }
    EXPECT_EQ(report.find("By month"), std::string::npos);
}

}  // namespace
}  // namespace tervalo::cli
