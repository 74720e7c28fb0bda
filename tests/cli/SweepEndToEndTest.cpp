// "tervalo sweep" as a user runs it: each row the bits of "tervalo run" with
// the same settings, shards merged back byte for byte, bad variants refused
// before anything runs, and an interrupted sweep leaving nothing behind.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <map>

#include "HostTestSupport.h"
#include "cli/Host.h"
#include "model/MeterChannels.h"
#include "runner/Text.h"
#include "support/Bits.h"

namespace tervalo::cli {
namespace {

using runner::parseFiniteNumber;
using tervalo::testing::sameBits;

using testing::ProcessResult;
using testing::runTervalo;
using testing::ScratchDirectory;

constexpr const char* indicatorNames[] = {"solarFraction",       "tapComfort",    "collectorYieldPerArea",
                                          "collectorEfficiency", "pipeLossShare", "tankLosses",
                                          "tankLossShare"};

// The fields of a CSV line; a field in double quotes may hold commas.
std::vector<std::string> quotedFields(const std::string& line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (const char c : line) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// The table as maps from column name to text, one per row.
std::vector<std::map<std::string, std::string>> tableRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        rows.push_back(quotedFields(line));
    }
    std::vector<std::map<std::string, std::string>> result;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        std::map<std::string, std::string> row;
        for (std::size_t j = 0; j < rows[0].size(); ++j) {
            row[rows[0][j]] = j < rows[i].size() ? rows[i][j] : "";
        }
        result.push_back(row);
    }
    return result;
}

class SweepEndToEnd : public ::testing::Test {
protected:
    ScratchDirectory directory;
};

TEST_F(SweepEndToEnd, EachRowHasTheBitsOfItsOwnRun) {
    const ProcessResult sweep =
        runTervalo({"sweep", "--vary", "collectorArea=20:80:10", "--vary", "tankVolume1=0.1,0.2",
                    "--output", directory.path("s.csv"), "--json", directory.path("s.json")});
    ASSERT_EQ(sweep.exitCode, 0) << sweep.err;
    EXPECT_EQ(sweep.err, "");
    const auto rows = tableRows(directory.read("s.csv"));
    ASSERT_EQ(rows.size(), 14u);
    const nlohmann::json json = nlohmann::json::parse(directory.read("s.json"));
    ASSERT_EQ(json.size(), 14u);
    // The first, one from the middle and the last variant.
    for (const std::size_t index : {0u, 7u, 13u}) {
        const auto& row = rows[index];
        SCOPED_TRACE(row.at("name"));
        const std::string summaryPath = directory.path("run" + std::to_string(index) + ".json");
        const ProcessResult run =
            runTervalo({"run", "--set", "collectorArea=" + row.at("collectorArea"), "--set",
                        "tankVolume1=" + row.at("tankVolume1"), "--json", summaryPath});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const nlohmann::json summary = nlohmann::json::parse(directory.read("run" + std::to_string(index) + ".json"));
        EXPECT_EQ(row.at("steps"), std::to_string(summary["steps"].get<long>()));
        for (const OutputChannelInfo& channel : outputChannelTable) {
            const std::string name(channel.name);
            const double expected = summary["totals"][name].get<double>();
            EXPECT_TRUE(sameBits(*parseFiniteNumber(row.at(name)), expected)) << name;
            EXPECT_TRUE(sameBits(json[index]["totals"][name].get<double>(), expected)) << name;
        }
        for (const char* name : indicatorNames) {
            const double expected = summary["indicators"][name].get<double>();
            EXPECT_TRUE(sameBits(*parseFiniteNumber(row.at(name)), expected)) << name;
            EXPECT_TRUE(sameBits(json[index]["indicators"][name].get<double>(), expected)) << name;
        }
        const nlohmann::json& plant = summary["plant"];
        for (const char* name : {"highestCollectorTemperature", "highestTankTemperature", "lowestTankTemperature"}) {
            EXPECT_TRUE(sameBits(*parseFiniteNumber(row.at(name)), plant[name].get<double>())) << name;
        }
        EXPECT_EQ(row.at("stagnationMinutes"), std::to_string(plant["stagnationMinutes"].get<long>()));
        for (int type = 1; type <= 4; ++type) {
            const nlohmann::json& tap = plant["comfort"][type - 1];
            const std::string suffix = std::to_string(type);
            EXPECT_EQ(row.at("discomfortMinutes" + suffix), std::to_string(tap["discomfortMinutes"].get<long>()));
            EXPECT_TRUE(sameBits(*parseFiniteNumber(row.at("worstShortfall" + suffix)),
                                 tap["worstShortfall"].get<double>()));
        }
    }
    EXPECT_EQ(rows[13].at("variant"), "14");
    EXPECT_EQ(rows[13].at("collectorArea"), "80");
    EXPECT_EQ(json[13]["values"]["tankVolume1"].get<double>(), 0.2);
}

TEST_F(SweepEndToEnd, ABuildingAndItsDrawOffVaryAsRunsWithTheSameOptions) {
    // Ten days; the dwellings re-derive the draw split under the same --set.
    const ProcessResult sweep =
        runTervalo({"sweep", "--steps", "14400", "--draw", "tapping:L", "--set", "tankVolume2=0.3",
                    "--vary", "dwellings=8,8,6,2;4,4,4,4", "--vary", "occupants=1,2,3,4;2,2,2,2",
                    "--vary", "collectorArea=30,60", "--output", directory.path("s.csv")});
    ASSERT_EQ(sweep.exitCode, 0) << sweep.err;
    const auto rows = tableRows(directory.read("s.csv"));
    ASSERT_EQ(rows.size(), 8u);
    for (const std::size_t index : {0u, 5u}) {
        const auto& row = rows[index];
        SCOPED_TRACE(row.at("name"));
        const ProcessResult run = runTervalo(
            {"run", "--steps", "14400", "--draw", "tapping:L", "--set", "tankVolume2=0.3", "--dwellings",
             row.at("dwellings"), "--occupants", row.at("occupants"), "--set",
             "collectorArea=" + row.at("collectorArea"), "--json", directory.path("run.json")});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const nlohmann::json summary = nlohmann::json::parse(directory.read("run.json"));
        for (const OutputChannelInfo& channel : outputChannelTable) {
            const std::string name(channel.name);
            EXPECT_TRUE(sameBits(*parseFiniteNumber(row.at(name)), summary["totals"][name].get<double>()))
                << name;
        }
    }
    EXPECT_EQ(rows[5].at("dwellings"), "4,4,4,4");
}

TEST_F(SweepEndToEnd, AWeatherFileIsSharedByItsPlanesAndSkies) {
    const std::string epw = std::string(TERVALO_TEST_DATA_DIR) + "/USA_IL_Chicago-OHare.Intl.AP.725300_TMY3.epw";
    // Forty days: January and February in the file's own calendar.
    const ProcessResult sweep =
        runTervalo({"sweep", "--weather", epw, "--steps", "57600", "--vary", "tilt=30,60", "--vary",
                    "sky=isotropic,perez", "--output", directory.path("s.csv"), "--monthly",
                    directory.path("m.csv")});
    ASSERT_EQ(sweep.exitCode, 0) << sweep.err;
    const auto rows = tableRows(directory.read("s.csv"));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(tableRows(directory.read("m.csv")).size(), 8u);
    for (const std::size_t index : {1u, 2u}) {
        const auto& row = rows[index];
        SCOPED_TRACE(row.at("name"));
        const ProcessResult run =
            runTervalo({"run", "--weather", epw, "--steps", "57600", "--tilt", row.at("tilt"), "--sky",
                        row.at("sky"), "--json", directory.path("run.json")});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const nlohmann::json summary = nlohmann::json::parse(directory.read("run.json"));
        for (const OutputChannelInfo& channel : outputChannelTable) {
            const std::string name(channel.name);
            EXPECT_TRUE(sameBits(*parseFiniteNumber(row.at(name)), summary["totals"][name].get<double>()))
                << name;
        }
    }
}

TEST_F(SweepEndToEnd, ThreeShardsMergeIntoTheSingleMachineTablesByteForByte) {
    const std::vector<std::string> sweep = {"sweep", "--vary", "collectorArea=20:80:10", "--vary",
                                            "tankVolume1=0.1,0.2", "--steps", "57600"};
    const auto runShard = [&](const std::string& shard, const std::string& suffix) {
        std::vector<std::string> arguments = sweep;
        if (!shard.empty()) {
            arguments.insert(arguments.end(), {"--shard", shard});
        }
        arguments.insert(arguments.end(), {"--output", directory.path("s" + suffix + ".csv"), "--monthly",
                                           directory.path("m" + suffix + ".csv"), "--json",
                                           directory.path("j" + suffix + ".csv"), "--jobs", "3"});
        const ProcessResult run = runTervalo(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err;
    };
    runShard("", "");
    for (const char* shard : {"1/3", "2/3", "3/3"}) {
        runShard(shard, std::string("-") + shard[0]);
    }
    EXPECT_EQ(tableRows(directory.read("s-2.csv")).size(), 5u);  // variants 2, 5, 8, 11, 14
    for (const char* table : {"s", "m", "j"}) {
        const std::string t(table);
        const ProcessResult merge =
            runTervalo({"sweep", "--merge", directory.path(t + "-3.csv"), directory.path(t + "-1.csv"),
                        directory.path(t + "-2.csv"), "--output", directory.path(t + "-all.csv")});
        ASSERT_EQ(merge.exitCode, 0) << merge.err;
        EXPECT_EQ(directory.read(t + "-all.csv"), directory.read(t + ".csv")) << t;
    }
    // Forty days: January and part of February for each of the 14 variants.
    EXPECT_EQ(tableRows(directory.read("m.csv")).size(), 28u);
}

TEST_F(SweepEndToEnd, AWarningIsToldOnceForTheFirstVariantThatHasIt) {
    const ProcessResult sweep =
        runTervalo({"sweep", "--set", "timeStep=30", "--vary", "collectorArea=20,30", "--vary",
                    "seed=1,2", "--draw", "stochastic", "--steps", "60", "--output", directory.path("s.csv")});
    ASSERT_EQ(sweep.exitCode, 0) << sweep.err;
    EXPECT_EQ(sweep.err.rfind("tervalo: warning: variant 'v1': timeStep = 30 s", 0), 0u) << sweep.err;
    EXPECT_EQ(std::count(sweep.err.begin(), sweep.err.end(), '\n'), 1) << sweep.err;
    const auto rows = tableRows(directory.read("s.csv"));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3].at("seed"), "2");
}

TEST(SweepInProcess, TheProgressBarCountsVariantsAndLeavesTheTableAlone) {
    const std::vector<std::string> arguments = {"tervalo", "sweep", "--vary", "collectorArea=20:50:10",
                                                "--steps", "1440", "--jobs", "2"};
    std::istringstream in;
    std::ostringstream terminalOut, terminalErr, pipeOut, pipeErr;
    Console terminal{in, terminalOut, terminalErr, true};
    ASSERT_EQ(runHost(arguments, terminal), 0);
    const std::string bar = terminalErr.str();
    EXPECT_NE(bar.find("0/4 variants"), std::string::npos) << bar;
    EXPECT_EQ(bar.substr(bar.size() - 4), "\r\x1b[K");
    EXPECT_EQ(bar.find('\n'), std::string::npos);
    Console pipe{in, pipeOut, pipeErr, false};
    ASSERT_EQ(runHost(arguments, pipe), 0);
    EXPECT_EQ(pipeErr.str(), "");
    EXPECT_EQ(pipeOut.str(), terminalOut.str());
    EXPECT_EQ(tableRows(pipeOut.str()).size(), 4u);
}

struct BadSweepCase {
    const char* name;
    std::vector<std::string> arguments;  // after "sweep"
    const char* variants;                // written as plan.csv when not null
    const char* message;                 // a part of the one line on standard error
    int exitCode = 1;                    // bad input; 2 for a file that cannot be read
};

void PrintTo(const BadSweepCase& c, std::ostream* os) { *os << c.name; }

class BadSweep : public SweepEndToEnd, public ::testing::WithParamInterface<BadSweepCase> {};

TEST_P(BadSweep, FailsUpFrontWithOneMessageAndWritesNothing) {
    const BadSweepCase& c = GetParam();
    std::vector<std::string> arguments = {"sweep"};
    if (c.variants != nullptr) {
        arguments.insert(arguments.end(), {"--variants", directory.write("plan.csv", c.variants)});
    }
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    arguments.insert(arguments.end(), {"--output", directory.path("s.csv")});
    const ProcessResult run = runTervalo(arguments);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.err.rfind("tervalo: ", 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(directory.exists("s.csv"));
    EXPECT_EQ(directory.entries().size(), c.variants != nullptr ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Sweep, BadSweep,
    ::testing::Values(
        BadSweepCase{"UnknownParameter", {"--vary", "tankVolum1=0.1,0.2"}, nullptr,
                     "unknown parameter or setting 'tankVolum1'; did you mean 'tankVolume1'?"},
        BadSweepCase{"NotANumber", {"--vary", "collectorArea=20,lots"}, nullptr, "'lots' is not a finite number"},
        BadSweepCase{"StepZero", {"--vary", "collectorArea=20:80:0"}, nullptr, "the step is 0"},
        BadSweepCase{"BadRowOfAVariantsFile", {}, "name,tankVolume1\nsmall,0.1\nhuge,x\n",
                     "variant 'huge' (" /* path */},
        BadSweepCase{"ShardOutOfRange", {"--vary", "collectorArea=20,30", "--shard", "4/3"}, nullptr,
                     "--shard 4/3: I must lie between 1 and N"},
        BadSweepCase{"NothingToSweep", {}, nullptr, "nothing to sweep"},
        BadSweepCase{"MissingInputOfAVariant", {"--vary", "input=missing.csv"}, nullptr,
                     "variant 'v1': cannot open 'missing.csv'", 2}),
    [](const auto& info) { return info.param.name; });

TEST_F(SweepEndToEnd, AnInterruptedSweepLeavesNoPartialOutput) {
    directory.write("s.csv", "earlier table\n");
    // Two hundred years of model time: the interrupt comes while rows are written.
    const ProcessResult run =
        runTervalo({"sweep", "--vary", "collectorArea=1:200:1", "--jobs", "2", "--output",
                    directory.path("s.csv"), "--json", directory.path("s.json"), "--monthly",
                    directory.path("m.csv")},
                   "", std::chrono::milliseconds(600));
    EXPECT_EQ(run.signal, SIGINT);
    EXPECT_EQ(directory.read("s.csv"), "earlier table\n");
    EXPECT_EQ(directory.entries(), std::vector<std::string>{"s.csv"});
}

}  // namespace
}  // namespace tervalo::cli
