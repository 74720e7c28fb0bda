// The summary as the program shows it: the JSON form and the text report.
#include "cli/SummaryReport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/PlantMeters.h"

namespace tervalo::cli {
namespace {

using testing::demandTotal;
using testing::plantMeters;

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
