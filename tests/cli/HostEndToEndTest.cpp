// The built tervalo program, run as a user runs it: the published meters
// include the last step, parameter columns act from their row, coarse input
// is held, the summary agrees with the meter file, the written reference
// year replays bit for bit, and every kind of bad input ends with one
// message, a fixed exit code and the earlier results intact.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <map>
#include <sstream>

#include "HostTestSupport.h"
#include "model/Model.h"
#include "runner/Summary.h"
#include "runner/Text.h"
#include "support/Scenario.h"

namespace tervalo::cli {
namespace {

using runner::Indicators;
using runner::computeIndicators;
using runner::parseFiniteNumber;
using runner::roundTrip;

using testing::csvRows;
using testing::ProcessResult;
using testing::runTervalo;
using testing::ScratchDirectory;

constexpr const char* inputHeader =
    "time,irradianceTotal,irradianceDiffuse,incidenceAngle,outdoorTemperature,"
    "coldWaterTemperature,buildingDrawFlow";

// `rows` rows of the same inputs, one per minute, with extra columns appended
// by `extra(row)` when given.
std::string constantInput(long rows, const std::string& inputs = "1000,150,20,15,10,300",
                          const std::string& extraHeader = "",
                          std::string (*extra)(long) = nullptr) {
    std::string text = std::string(inputHeader) + extraHeader + "\n";
    for (long row = 0; row < rows; ++row) {
        text += std::to_string(row * 60) + "," + inputs + (extra ? extra(row) : "") + "\n";
    }
    return text;
}

// The meter file as numbers: one map per row from column name to value.
std::vector<std::map<std::string, double>> meterRows(const std::string& text) {
    const auto rows = csvRows(text);
    std::vector<std::map<std::string, double>> result;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        std::map<std::string, double> row;
        for (std::size_t j = 0; j < rows[0].size(); ++j) {
            row[rows[0][j]] = *parseFiniteNumber(rows[i][j]);
        }
        result.push_back(row);
    }
    return result;
}

class HostEndToEnd : public ::testing::Test {
protected:
    ScratchDirectory directory;
};

TEST_F(HostEndToEnd, ARunOfNStepsReportsTheEnergyOfAllN) {
    const std::string input = directory.write("sun.csv", constantInput(60));
    const ProcessResult run = runTervalo({"run", "--input", input, "--output", directory.path("m.csv"),
                                          "--json", directory.path("s.json")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");  // no progress bar on a pipe, no warning
    const auto rows = meterRows(directory.read("m.csv"));
    ASSERT_EQ(rows.size(), 1u);  // every 60 steps: the one row is also the final one
    EXPECT_EQ(rows[0].at("time"), 3600.0);
    // 1000 W/m2 for one hour is 1 kWh/m2: the last step's energy is included.
    EXPECT_NEAR(rows[0].at("irradiationPerArea"), 1.0, 1e-12);
    const nlohmann::json summary = nlohmann::json::parse(directory.read("s.json"));
    EXPECT_EQ(summary["steps"], 60);
    EXPECT_EQ(summary["totals"]["irradiationPerArea"].get<double>(), rows[0].at("irradiationPerArea"));
    EXPECT_NE(run.out.find("Run of 60 steps"), std::string::npos) << run.out;
}

TEST_F(HostEndToEnd, EveryMeterRowHasTheBitsOfTheModelDrivenDirectly) {
    // Three scenario days, the collector area changed at the start of the
    // second, against a model driven step by step in this process.
    const long steps = 3 * tervalo::testing::stepsPerDay;
    const long change = tervalo::testing::stepsPerDay;
    std::string text = std::string(inputHeader) + ",collectorArea\n";
    for (long step = 0; step < steps; ++step) {
        const ExternalInputs u = tervalo::testing::scenarioInputs(step);
        text += std::to_string(step * 60);
        for (double value : {u.irradianceTotal, u.irradianceDiffuse, u.incidenceAngle,
                             u.outdoorTemperature, u.coldWaterTemperature, u.buildingDrawFlow}) {
            text += "," + roundTrip(value);
        }
        text += step == change ? ",30\n" : ",\n";
    }
    const std::string input = directory.write("scenario.csv", text);
    ASSERT_EQ(runTervalo({"run", "--input", input, "--every", "1", "--output", directory.path("m.csv")})
                  .exitCode, 0);
    const auto rows = csvRows(directory.read("m.csv"));
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(steps + 1));

    auto instance = std::make_unique<ModelInstance>();
    instance->model.initialize();
    for (long step = 0; step < steps; ++step) {
        if (step == change) {
            instance->parameters.collectorArea = 30.0;
        }
        instance->inputs = tervalo::testing::scenarioInputs(step);
        instance->model.step();
        const auto& row = rows[static_cast<std::size_t>(step + 1)];
        ASSERT_EQ(row[0], std::to_string((step + 1) * 60));
        for (std::size_t i = 0; i < meterCount; ++i) {
            ASSERT_EQ(row[i + 1], roundTrip(instance->model.state().energyMeters[i]))
                << outputChannelTable[i].name << " after step " << step + 1;
        }
    }
}

TEST_F(HostEndToEnd, MeterRowsComeEveryNStepsAndAfterTheLastOne) {
    const std::string input = directory.write("sun.csv", constantInput(25));
    ASSERT_EQ(runTervalo({"run", "--input", input, "--every", "10", "--output",
                          directory.path("m.csv")}).exitCode, 0);
    const auto rows = csvRows(directory.read("m.csv"));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].size(), 34u);
    EXPECT_EQ(rows[0][0], "time");
    EXPECT_EQ(rows[0][1], "tankDrawEnergy1");
    EXPECT_EQ(rows[0][33], "irradiationPerArea");
    EXPECT_EQ(rows[1][0], "600");
    EXPECT_EQ(rows[2][0], "1200");
    EXPECT_EQ(rows[3][0], "1500");
}

TEST_F(HostEndToEnd, TraceRowsComeEveryNStepsWithTheTankNodesAndTaps) {
    const std::string input = directory.write("sun.csv", constantInput(25));
    ASSERT_EQ(runTervalo({"run", "--input", input, "--trace-every", "10", "--trace",
                          directory.path("t.csv")}).exitCode, 0);
    const auto rows = csvRows(directory.read("t.csv"));
    ASSERT_EQ(rows.size(), 4u);
    ASSERT_EQ(rows[0].size(), 1u + 4u + 4u * 7u);
    EXPECT_EQ(rows[0][0], "time");
    EXPECT_EQ(rows[0][2], "collectorOutletTemperature");
    EXPECT_EQ(rows[0][5], "tank1Node1");
    EXPECT_EQ(rows[0][9], "tap1Temperature");
    EXPECT_EQ(rows[0][32], "thermostat4");
    EXPECT_EQ(rows[1][0], "600");
    EXPECT_EQ(rows[3][0], "1500");
    EXPECT_EQ(rows[3].size(), rows[0].size());
}

std::string dwellingCountColumn(long row) { return row < 60 ? ",10" : (row == 60 ? ",0" : ","); }

TEST_F(HostEndToEnd, AParameterColumnActsFromItsRowOn) {
    // Type-1 dwellings count 10 for rows 1 to 60 and 0 from row 61: their
    // tank losses stop growing after step 60, not one step earlier or later.
    const std::string changed = directory.write(
        "changed.csv", constantInput(120, "600,150,30,15,10,300", ",dwellingCount1", dwellingCountColumn));
    const std::string constant = directory.write("constant.csv", constantInput(120, "600,150,30,15,10,300"));
    ASSERT_EQ(runTervalo({"run", "--input", changed, "--every", "1", "--output", directory.path("a.csv")})
                  .exitCode, 0);
    ASSERT_EQ(runTervalo({"run", "--input", constant, "--every", "1", "--output", directory.path("b.csv")})
                  .exitCode, 0);
    const auto a = csvRows(directory.read("a.csv"));
    const auto b = csvRows(directory.read("b.csv"));
    ASSERT_EQ(a.size(), 121u);
    for (std::size_t step = 1; step <= 60; ++step) {
        ASSERT_EQ(a[step], b[step]) << "step " << step;  // identical up to the change, bit for bit
    }
    const std::size_t loss1 = 1 + Channel::tankLossEnergy1;  // after the time column
    ASSERT_EQ(a[0][loss1], "tankLossEnergy1");
    EXPECT_NE(a[59][loss1], a[60][loss1]);
    for (std::size_t step = 61; step <= 120; ++step) {
        EXPECT_EQ(a[step][loss1], a[60][loss1]) << "step " << step;
    }
    EXPECT_NE(b[120][loss1], b[60][loss1]);
}

TEST_F(HostEndToEnd, CoarseInputRowsAreHeldForTheirSteps) {
    // Two hourly rows against the same inputs repeated minute by minute.
    const std::string hourly = directory.write(
        "hourly.csv", std::string(inputHeader) + "\n0,800,100,30,12,10,200\n3600,0,0,90,8,10,900\n");
    std::string minutes = std::string(inputHeader) + "\n";
    for (int step = 0; step < 120; ++step) {
        minutes += std::to_string(step * 60) + (step < 60 ? ",800,100,30,12,10,200\n" : ",0,0,90,8,10,900\n");
    }
    const std::string minutely = directory.write("minutes.csv", minutes);
    ASSERT_EQ(runTervalo({"run", "--input", hourly, "--input-step", "3600", "--every", "7", "--output",
                          directory.path("a.csv"), "--json", directory.path("a.json")}).exitCode, 0);
    ASSERT_EQ(runTervalo({"run", "--input", minutely, "--every", "7", "--output", directory.path("b.csv"),
                          "--json", directory.path("b.json")}).exitCode, 0);
    EXPECT_EQ(directory.read("a.csv"), directory.read("b.csv"));
    EXPECT_EQ(directory.read("a.json"), directory.read("b.json"));
    EXPECT_EQ(csvRows(directory.read("a.csv")).back()[0], "7200");
}

TEST_F(HostEndToEnd, TheSummaryFollowsFromTheMeterFile) {
    // 40 days of the reference year: the totals, the indicators and both
    // months recomputed from the hourly meter rows.
    const long steps = 40 * 1440;
    const ProcessResult run = runTervalo({"run", "--steps", std::to_string(steps), "--set",
                                          "collectorArea=52.5", "--output", directory.path("m.csv"),
                                          "--json", directory.path("s.json")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto rows = meterRows(directory.read("m.csv"));
    ASSERT_EQ(rows.size(), 960u);
    const nlohmann::json summary = nlohmann::json::parse(directory.read("s.json"));
    EXPECT_EQ(summary["steps"], steps);
    EXPECT_EQ(summary["collectorArea"], 52.5);

    MeterArray totals{}, january{};
    for (std::size_t i = 0; i < meterCount; ++i) {
        const std::string name(outputChannelTable[i].name);
        totals[i] = rows.back().at(name);
        january[i] = rows[31 * 24 - 1].at(name);
        EXPECT_EQ(summary["totals"][name].get<double>(), totals[i]) << name;
    }
    ASSERT_EQ(rows[31 * 24 - 1].at("time"), 31.0 * 86400.0);
    const Indicators indicators = computeIndicators(totals, 52.5);
    EXPECT_EQ(summary["indicators"]["solarFraction"].get<double>(), *indicators.solarFraction);
    EXPECT_EQ(summary["indicators"]["tapComfort"].get<double>(), *indicators.tapComfort);
    EXPECT_EQ(summary["indicators"]["collectorYieldPerArea"].get<double>(), *indicators.collectorYieldPerArea);
    EXPECT_EQ(summary["indicators"]["collectorEfficiency"].get<double>(), *indicators.collectorEfficiency);
    EXPECT_EQ(summary["indicators"]["pipeLossShare"].get<double>(), *indicators.pipeLossShare);
    EXPECT_EQ(summary["indicators"]["tankLosses"].get<double>(), indicators.tankLosses);
    EXPECT_EQ(summary["indicators"]["tankLossShare"].get<double>(), *indicators.tankLossShare);
    EXPECT_EQ(*indicators.solarFraction,
              totals[Channel::tankSolarEnergyTotal] /
                  (totals[Channel::tankSolarEnergyTotal] + totals[Channel::tankBackupEnergyTotal]));

    ASSERT_EQ(summary["months"].size(), 2u);
    EXPECT_EQ(summary["months"][0]["month"], "Jan");
    EXPECT_EQ(summary["months"][1]["month"], "Feb");
    EXPECT_EQ(summary["months"][1]["steps"], 9 * 1440);
    for (std::size_t i = 0; i < meterCount; ++i) {
        const std::string name(outputChannelTable[i].name);
        EXPECT_EQ(summary["months"][0]["energies"][name].get<double>(), january[i]) << name;
        EXPECT_EQ(summary["months"][1]["energies"][name].get<double>(), totals[i] - january[i]) << name;
    }
    EXPECT_NE(run.out.find("By month"), std::string::npos);
    EXPECT_NE(run.out.find("  Feb "), std::string::npos);
}

TEST_F(HostEndToEnd, TheWrittenReferenceYearReplaysBitForBit) {
    for (const std::vector<std::string>& site :
         {std::vector<std::string>{}, {"--latitude", "60.5", "--longitude", "-3", "--tilt", "30", "--azimuth", "-20"}}) {
        std::vector<std::string> write = {"reference", "--steps", "4320", "--output", directory.path("year.csv")};
        write.insert(write.end(), site.begin(), site.end());
        ASSERT_EQ(runTervalo(write).exitCode, 0);
        std::vector<std::string> builtIn = {"run", "--steps", "4320", "--every", "1", "--output",
                                            directory.path("a.csv"), "--json", directory.path("a.json")};
        builtIn.insert(builtIn.end(), site.begin(), site.end());
        const ProcessResult a = runTervalo(builtIn);
        const ProcessResult b = runTervalo({"run", "--input", directory.path("year.csv"), "--every", "1",
                                            "--output", directory.path("b.csv"), "--json", directory.path("b.json")});
        const ProcessResult c = runTervalo({"run", "--input", "-", "--every", "1", "--output",
                                            directory.path("c.csv")}, directory.path("year.csv"));
        ASSERT_EQ(a.exitCode, 0) << a.err;
        ASSERT_EQ(b.exitCode, 0) << b.err;
        ASSERT_EQ(c.exitCode, 0) << c.err;
        EXPECT_EQ(directory.read("a.csv"), directory.read("b.csv"));
        EXPECT_EQ(directory.read("a.csv"), directory.read("c.csv"));
        EXPECT_EQ(directory.read("a.json"), directory.read("b.json"));
        EXPECT_EQ(a.out, b.out);
        EXPECT_EQ(csvRows(directory.read("year.csv")).size(), 4321u);
    }
}

TEST_F(HostEndToEnd, TheWholeWrittenYearReplaysBitForBit) {
    ASSERT_EQ(runTervalo({"reference", "--output", directory.path("year.csv")}).exitCode, 0);
    const ProcessResult a = runTervalo({"run", "--output", directory.path("a.csv"), "--json", directory.path("a.json")});
    const ProcessResult b = runTervalo({"run", "--input", directory.path("year.csv"), "--output",
                                        directory.path("b.csv"), "--json", directory.path("b.json")});
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ASSERT_EQ(b.exitCode, 0) << b.err;
    EXPECT_EQ(directory.read("a.csv"), directory.read("b.csv"));
    EXPECT_EQ(directory.read("a.json"), directory.read("b.json"));
    EXPECT_EQ(csvRows(directory.read("a.csv")).size(), 8761u);  // header and every hour
    EXPECT_EQ(nlohmann::json::parse(directory.read("a.json"))["months"].size(), 12u);
}

TEST_F(HostEndToEnd, TheReferenceFileHasTheInputHeaderAndTimesInSeconds) {
    const ProcessResult run = runTervalo({"reference", "--steps", "3", "--output", "-"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto rows = csvRows(run.out);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], csvRows(inputHeader)[0]);
    EXPECT_EQ(rows[1][0], "0");
    EXPECT_EQ(rows[3][0], "120");
}

TEST_F(HostEndToEnd, ParametersComeFromTheFileAndTheCommandLineWins) {
    const std::string input = directory.write("sun.csv", constantInput(30));
    const std::string params = directory.write("plant.params", "# bigger\ndwellingCount2 = 0\ncollectorArea = 10\n");
    ASSERT_EQ(runTervalo({"run", "--input", input, "--params", params, "--set", "collectorArea=20", "--json",
                          directory.path("s.json")}).exitCode, 0);
    const nlohmann::json summary = nlohmann::json::parse(directory.read("s.json"));
    EXPECT_EQ(summary["collectorArea"], 20.0);
    EXPECT_EQ(summary["totals"]["tankLossEnergy2"], 0.0);
    EXPECT_NE(summary["totals"]["tankLossEnergy1"], 0.0);
}

TEST_F(HostEndToEnd, DoubtfulParametersAreWarnedAboutWithoutFailing) {
    std::string text = std::string(inputHeader) + ",timeStep\n";
    for (int row = 0; row < 5; ++row) {
        text += std::to_string(row * 60) + ",0,0,90,10,10,0," + (row == 2 ? "30" : "") + "\n";
    }
    const std::string input = directory.write("in.csv", text);
    const ProcessResult run = runTervalo({"run", "--input", input, "--set", "hydronicBackupShare2=0.5"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err,
              "tervalo: warning: hydronicBackupShare2 = 0.5 but type 2 has no backup coil "
              "(backupCoilHeightFraction2 = 0, backupCoilTransferCoefficient2 = -1; both must be above 0)\n"
              "tervalo: warning: " + input + ":4: timeStep = 30 s, but the model steps by 60 s: pipes and "
              "tanks would disagree with the integrators and meters\n");
    EXPECT_NE(run.out.find("Run of 5 steps"), std::string::npos);
}

TEST_F(HostEndToEnd, AZoneTooThinToResolveIsWarnedAboutOnce) {
    const ProcessResult run = runTervalo({"run", "--set", "backupCoilHeightFraction1=0.66", "--set",
                                          "upperZoneVolumeFraction1=1e-12", "--steps", "1440"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err,
              "tervalo: warning: upperZoneVolumeFraction1 = 1e-12: the upper zone of the type 1 tank "
              "is too thin for its draw-off to be resolved; the tank runs with 0.00048816206980717604, "
              "the smallest value resolved exactly\n");
    EXPECT_EQ(run.out.find("nan"), std::string::npos) << run.out;
}

struct BadRunCase {
    const char* name;
    std::vector<std::string> arguments;  // after "run"; "@" is replaced by the scratch directory
    const char* input;                   // content of in.csv, or null for no such file
    int exitCode;
    const char* message;                 // expected in the one line on standard error
};

// Shown by its name when a case fails.
void PrintTo(const BadRunCase& c, std::ostream* os) { *os << c.name; }

class BadRun : public HostEndToEnd, public ::testing::WithParamInterface<BadRunCase> {};

TEST_P(BadRun, EndsWithOneMessageAndLeavesEarlierResultsIntact) {
    const BadRunCase& c = GetParam();
    if (c.input != nullptr) {
        directory.write("in.csv", c.input);
    }
    directory.write("plant.params", "collectorArea = 50\ntankVolum1 = 0.3\n");
    directory.write("out.csv", "earlier meters\n");
    directory.write("out.json", "{\"earlier\": true}\n");
    std::vector<std::string> arguments = {"run", "--output", directory.path("out.csv"), "--json",
                                          directory.path("out.json")};
    for (const std::string& argument : directory.placed(c.arguments)) {
        arguments.push_back(argument);
    }
    const ProcessResult run = runTervalo(arguments);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.out, "");
    ASSERT_FALSE(run.err.empty());
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;  // one line
    EXPECT_EQ(run.err.rfind("tervalo: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(directory.read("out.csv"), "earlier meters\n");
    EXPECT_EQ(directory.read("out.json"), "{\"earlier\": true}\n");
    for (const std::string& entry : directory.entries()) {
        EXPECT_NE(entry[0], '.') << "left behind: " << entry;
    }
}

constexpr const char* goodHeader =
    "time,irradianceTotal,irradianceDiffuse,incidenceAngle,outdoorTemperature,coldWaterTemperature,"
    "buildingDrawFlow\n";

std::string lateBadRow() {
    std::string text = goodHeader;
    for (int row = 0; row < 3000; ++row) {
        text += std::to_string(row * 60) + (row == 2500 ? ",0,0,90,x,10,0\n" : ",500,100,40,10,10,200\n");
    }
    return text;
}
const std::string lateBadRowText = lateBadRow();

INSTANTIATE_TEST_SUITE_P(
    Host, BadRun,
    ::testing::Values(
        BadRunCase{"MissingInputFile", {"--input", "@absent.csv"}, nullptr, 2,
                   "absent.csv': No such file or directory"},
        BadRunCase{"InputIsADirectory", {"--input", "@"}, nullptr, 2, "it is a directory"},
        BadRunCase{"EmptyInputFile", {"--input", "@in.csv"}, "", 1, "in.csv is empty"},
        BadRunCase{"HeaderWithoutRows", {"--input", "@in.csv"}, goodHeader, 1,
                   "in.csv has a header but no data rows"},
        BadRunCase{"UnknownColumn", {"--input", "@in.csv"},
                   "time,irradianceTotal,irradianceDifuse,incidenceAngle,outdoorTemperature,"
                   "coldWaterTemperature,buildingDrawFlow\n0,0,0,90,5,10,0\n",
                   1, "in.csv:1: column 3: unknown column 'irradianceDifuse'; did you mean 'irradianceDiffuse'?"},
        BadRunCase{"MissingInputColumn", {"--input", "@in.csv"},
                   "irradianceTotal,irradianceDiffuse,incidenceAngle,outdoorTemperature,buildingDrawFlow\n"
                   "0,0,90,5,0\n",
                   1, "in.csv:1: missing input column coldWaterTemperature"},
        BadRunCase{"WrongFieldCount", {"--input", "@in.csv"},
                   "time,irradianceTotal,irradianceDiffuse,incidenceAngle,outdoorTemperature,"
                   "coldWaterTemperature,buildingDrawFlow\n0,0,0,90,5,10,0\n60,0,0,90,5,10\n",
                   1, "in.csv:3: 6 fields, but the header names 7 columns"},
        BadRunCase{"ValueNotANumber", {"--input", "@in.csv"},
                   "time,irradianceTotal,irradianceDiffuse,incidenceAngle,outdoorTemperature,"
                   "coldWaterTemperature,buildingDrawFlow\n0,0,0,90,5,10,0\n60,0,0,inf,5,10,0\n",
                   1, "in.csv:3: column 4 (incidenceAngle): 'inf' is not a finite number"},
        BadRunCase{"BadValueLateInTheRun", {"--input", "@in.csv"}, lateBadRowText.c_str(), 1,
                   "in.csv:2502: column 5 (outdoorTemperature): 'x' is not a finite number"},
        BadRunCase{"UnknownParameterSet", {"--set", "tankVolum1=0.3"}, nullptr, 1,
                   "unknown parameter 'tankVolum1'; did you mean 'tankVolume1'?"},
        BadRunCase{"SetValueNotANumber", {"--set", "tankVolume1=big"}, nullptr, 1,
                   "--set tankVolume1=big: value of tankVolume1: 'big' is not a finite number"},
        BadRunCase{"UnknownParameterInFile", {"--params", "@plant.params"}, nullptr, 1,
                   "plant.params:2: unknown parameter 'tankVolum1'; did you mean 'tankVolume1'?"},
        BadRunCase{"MissingParameterFile", {"--params", "@absent.params"}, nullptr, 2,
                   "absent.params': No such file or directory"},
        BadRunCase{"InputStepNotAMultipleOf60", {"--input", "@in.csv", "--input-step", "90"}, goodHeader, 1,
                   "--input-step 90: must be a positive multiple of 60 seconds"},
        BadRunCase{"InputStepZero", {"--input", "@in.csv", "--input-step", "0"}, goodHeader, 1,
                   "--input-step 0: must be a positive multiple of 60 seconds"},
        BadRunCase{"EveryZero", {"--every", "0"}, nullptr, 1, "--every 0: must be a positive number"},
        BadRunCase{"TraceEveryZero", {"--trace", "@t.csv", "--trace-every", "0"}, nullptr, 1,
                   "--trace-every 0: must be a positive number"},
        BadRunCase{"UnknownOption", {"--evry", "5"}, nullptr, 1,
                   "unknown option '--evry' for 'tervalo run'; did you mean '--every'?"},
        BadRunCase{"UnknownShortOption", {"-s", "5"}, nullptr, 1, "unknown option '-s' for 'tervalo run'"},
        BadRunCase{"StepsNotAWholeNumber", {"--steps", "1.5"}, nullptr, 1, "--steps 1.5: must be a whole number"},
        BadRunCase{"TiltNotANumber", {"--tilt", "south"}, nullptr, 1, "--tilt south: must be a number"},
        BadRunCase{"NegativeSeed", {"--seed", "-1"}, nullptr, 1,
                   "--seed: -1 must be a whole number from 0 to 18446744073709551615"},
        BadRunCase{"FileWithoutItsOption", {"site.epw"}, nullptr, 1,
                   "unexpected argument 'site.epw' for 'tervalo run' (see 'tervalo run --help')"},
        BadRunCase{"SiteWithInputFile", {"--input", "@in.csv", "--tilt", "30"}, goodHeader, 1,
                   "excludes"}),
    [](const auto& info) { return info.param.name; });

// Bad input that fuzzing and damaged runs once got past the checks: each
// ends with one short line and a fixed exit code, and writes nothing.
struct RoughEdgeCase {
    const char* name;
    std::vector<std::string> arguments;  // "@" is replaced by the scratch directory
    const char* standardOutput;          // where standard output goes, or null to capture it
    int exitCode;
    const char* message;                 // the whole line on standard error, after "tervalo: "
};

// Shown by its name when a case fails.
void PrintTo(const RoughEdgeCase& c, std::ostream* os) { *os << c.name; }

class RoughEdge : public HostEndToEnd, public ::testing::WithParamInterface<RoughEdgeCase> {};

// A megabyte in a file; an argument is at most 128 KiB.
const std::string hugeName(1000000, 'q');
const std::string hugeSetting = std::string(100000, 'q') + "=1";
const std::string echoedHugeName = std::string(runner::maximumEchoLength, 'q') + "...";
const std::string hugeSettingMessage =
    "--set " + echoedHugeName + ": unknown parameter '" + echoedHugeName + "'";
const std::string hugeColumnMessage = "@in.csv:1: column 8: unknown column '" + echoedHugeName + "'";

TEST_P(RoughEdge, EndsWithOneShortMessage) {
    const RoughEdgeCase& c = GetParam();
    directory.write("in.csv", std::string(inputHeader) + "," + hugeName + "\n");
    const std::string message = directory.placed(c.message);
    const ProcessResult run =
        runTervalo(directory.placed(c.arguments), "", {}, c.standardOutput != nullptr ? c.standardOutput : "");
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.err, "tervalo: " + message + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(directory.entries(), std::vector<std::string>{"in.csv"});
}

INSTANTIATE_TEST_SUITE_P(
    Host, RoughEdge,
    ::testing::Values(
        RoughEdgeCase{"LatitudeNotANumber", {"run", "--latitude", "nan"}, nullptr, 1,
                      "--latitude nan: must be a finite number of degrees from -90 to 90"},
        RoughEdgeCase{"TiltNotANumber", {"run", "--tilt", "nan"}, nullptr, 1,
                      "--tilt nan: must be a finite number of degrees from 0 to 90"},
        RoughEdgeCase{"AzimuthMinusInfinity", {"run", "--azimuth", "-inf"}, nullptr, 1,
                      "--azimuth -inf: must be a finite number of degrees from -180 to 180"},
        RoughEdgeCase{"LongitudeOverflowing", {"run", "--longitude", "1e400"}, nullptr, 1,
                      "--longitude inf: must be a finite number of degrees from -180 to 180"},
        RoughEdgeCase{"ReferenceLatitudeBeyondThePole",
                      {"reference", "--latitude", "90.5", "--output", "@year.csv"}, nullptr, 1,
                      "--latitude 90.5: must be a finite number of degrees from -90 to 90"},
        RoughEdgeCase{"ReferenceTiltBelowHorizontal",
                      {"reference", "--tilt", "-1", "--output", "-"}, nullptr, 1,
                      "--tilt -1: must be a finite number of degrees from 0 to 90"},
        RoughEdgeCase{"ReferenceToAnEmptyFileName", {"reference", "--output", ""}, nullptr, 1,
                      "--output: an output file name is empty"},
        RoughEdgeCase{"LoadsToAnEmptyFileName", {"loads", "--output", ""}, nullptr, 1,
                      "--output: an output file name is empty"},
        RoughEdgeCase{"InputWithoutLineBreaks", {"run", "--input", "/dev/zero"}, nullptr, 1,
                      "/dev/zero: line 1 is longer than 1 MiB"},
        RoughEdgeCase{"DrawProfileWithoutLineBreaks", {"run", "--draw", "/dev/zero"}, nullptr, 1,
                      "/dev/zero: line 1 is longer than 1 MiB"},
        RoughEdgeCase{"WeatherFileWithoutLineBreaks", {"run", "--weather", "/dev/zero"}, nullptr, 1,
                      "/dev/zero: line 1 is longer than 1 MiB"},
        RoughEdgeCase{"HugeUnknownColumn", {"run", "--input", "@in.csv"}, nullptr, 1,
                      hugeColumnMessage.c_str()},
        RoughEdgeCase{"HugeUnknownParameter", {"run", "--set", hugeSetting}, nullptr, 1,
                      hugeSettingMessage.c_str()},
        RoughEdgeCase{"OutputAndJsonOnOneFile",
                      {"run", "--steps", "5", "--output", "@r", "--json", "@./r"}, nullptr, 1,
                      "--output and --json name the same file '@./r'"},
        RoughEdgeCase{"OutputAndJsonBothOnStandardOutput",
                      {"run", "--steps", "5", "--output", "-", "--json", "-"}, nullptr, 1,
                      "--output and --json cannot both write to standard output"},
        RoughEdgeCase{"VersionToAFullDevice", {"--version"}, "/dev/full", 2,
                      "cannot write to standard output"},
        RoughEdgeCase{"UsageToAFullDevice", {"--help"}, "/dev/full", 2,
                      "cannot write to standard output"},
        RoughEdgeCase{"RunUsageToAFullDevice", {"run", "--help"}, "/dev/full", 2,
                      "cannot write to standard output"},
        RoughEdgeCase{"HelpToAFullDevice", {"help", "run"}, "/dev/full", 2,
                      "cannot write to standard output"},
        RoughEdgeCase{"ListingToAFullDevice", {"params"}, "/dev/full", 2,
                      "cannot write to standard output"},
        RoughEdgeCase{"SummaryToAFullDevice", {"run", "--steps", "5"}, "/dev/full", 2,
                      "cannot write to standard output"},
        RoughEdgeCase{"MetersToAFullDevice", {"run", "--steps", "5", "--output", "-"}, "/dev/full", 2,
                      "cannot write to standard output"},
        RoughEdgeCase{"ReferenceToAFullDevice", {"reference", "--steps", "5", "--output", "-"},
                      "/dev/full", 2, "cannot write to standard output"}),
    [](const auto& info) { return info.param.name; });

TEST_F(HostEndToEnd, ByteOrderMarksAndDecimalsBelowTheSmallestDenormalAreRead) {
    // Two files alike but for a byte-order mark before each and the way the
    // zeros of the draw-off are written: the meters are the same bits.
    const std::string mark = "\xEF\xBB\xBF";
    std::string plain = std::string(inputHeader) + "\n";
    std::string marked = mark + inputHeader + "\n";
    for (int row = 0; row < 30; ++row) {
        const std::string time = std::to_string(row * 60);
        plain += time + ",700,100,30,10,10,0\n";
        marked += time + ",700,100,30,10,10," + (row % 3 == 0 ? "1e-400" : row % 3 == 1 ? "2e-324" : "0") + "\n";
    }
    directory.write("plain.csv", plain);
    directory.write("marked.csv", marked);
    directory.write("plant.params", mark + "collectorArea = 30\n");
    const ProcessResult a = runTervalo({"run", "--input", directory.path("plain.csv"), "--every", "1",
                                        "--set", "collectorArea=30", "--output", directory.path("a.csv")});
    const ProcessResult b = runTervalo({"run", "--input", directory.path("marked.csv"), "--every", "1",
                                        "--params", directory.path("plant.params"), "--output",
                                        directory.path("b.csv")});
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ASSERT_EQ(b.exitCode, 0) << b.err;
    EXPECT_EQ(directory.read("a.csv"), directory.read("b.csv"));
    EXPECT_EQ(a.out, b.out);
}

TEST_F(HostEndToEnd, ADashMeansStandardOutputForEveryResult) {
    ASSERT_EQ(runTervalo({"run", "--steps", "120", "--output", directory.path("m.csv"), "--json",
                          directory.path("s.json")}).exitCode, 0);
    const ProcessResult meters = runTervalo({"run", "--steps", "120", "--output", "-", "--json",
                                             directory.path("t.json")});
    ASSERT_EQ(meters.exitCode, 0) << meters.err;
    EXPECT_EQ(meters.out, directory.read("m.csv"));  // the meters alone, without the summary
    const ProcessResult json = runTervalo({"run", "--steps", "120", "--json", "-"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(json.out, directory.read("s.json"));
    EXPECT_EQ(directory.read("t.json"), directory.read("s.json"));
    EXPECT_FALSE(directory.exists("-"));
}

TEST_F(HostEndToEnd, AnUnwritableResultFailsAndLeavesTheOtherResultIntact) {
    directory.write("out.json", "{\"earlier\": true}\n");
    const ProcessResult run = runTervalo({"run", "--steps", "10", "--output", directory.path("absent/m.csv"),
                                          "--json", directory.path("out.json")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "tervalo: cannot write '" + directory.path("absent/m.csv") +
                           "': No such file or directory\n");
    EXPECT_EQ(directory.read("out.json"), "{\"earlier\": true}\n");
    EXPECT_EQ(directory.entries(), std::vector<std::string>{"out.json"});
}

TEST_F(HostEndToEnd, AnInterruptedRunLeavesNoTemporaryFileAndTheEarlierResults) {
    directory.write("out.csv", "earlier meters\n");
    directory.write("out.json", "{\"earlier\": true}\n");
    // Twenty years of steps take several seconds: the interrupt comes mid-run,
    // while both temporary files exist.
    const ProcessResult run =
        runTervalo({"run", "--steps", "10512000", "--output", directory.path("out.csv"), "--json",
                    directory.path("out.json")},
                   "", std::chrono::milliseconds(400));
    EXPECT_EQ(run.signal, SIGINT);
    EXPECT_EQ(directory.read("out.csv"), "earlier meters\n");
    EXPECT_EQ(directory.read("out.json"), "{\"earlier\": true}\n");
    EXPECT_EQ(directory.entries(), (std::vector<std::string>{"out.csv", "out.json"}));
}

TEST_F(HostEndToEnd, UsageVersionAndListing) {
    const ProcessResult help = runTervalo({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* expected : {"run", "params", "reference", "Exit status: 0 success"}) {
        EXPECT_NE(help.out.find(expected), std::string::npos) << expected;
    }
    const ProcessResult runHelp = runTervalo({"help", "run"});
    EXPECT_EQ(runHelp.exitCode, 0);
    EXPECT_NE(runHelp.out.find("--every N=60"), std::string::npos) << runHelp.out;
    EXPECT_NE(runHelp.out.find("--tilt DEGREES=45"), std::string::npos) << runHelp.out;
    EXPECT_EQ(runTervalo({"--version"}).out, "tervalo 0.1.0\n");

    const ProcessResult none = runTervalo({});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.err.find("Subcommands:"), std::string::npos);
    const ProcessResult wrongSubcommand = runTervalo({"rn"});
    EXPECT_EQ(wrongSubcommand.exitCode, 1);
    EXPECT_EQ(wrongSubcommand.err, "tervalo: unknown subcommand 'rn'; did you mean 'run'?\n");
    const ProcessResult wrongHelp = runTervalo({"help", "rn"});
    EXPECT_EQ(wrongHelp.exitCode, 1);
    EXPECT_EQ(wrongHelp.err, "tervalo: unknown subcommand 'rn'; did you mean 'run'?\n");

    const ProcessResult params = runTervalo({"params"});
    EXPECT_EQ(params.exitCode, 0);
    std::istringstream listing(params.out);
    std::vector<std::string> rows;
    for (std::string line; std::getline(listing, line);) {
        rows.push_back(line);
    }
    ASSERT_EQ(rows.size(), 81u);  // header and the 80 parameters
    const std::size_t defaultColumn = rows[0].find("default");
    const std::size_t unitColumn = rows[0].find("unit");
    const std::size_t meaningColumn = rows[0].find("meaning");
    EXPECT_EQ(rows[1].rfind("buildingDrawWeight", 0), 0u);
    EXPECT_EQ(rows[1].substr(defaultColumn, 5), "3500 ");
    EXPECT_EQ(rows[42].substr(0, rows[42].find(' ')), "backupCoilTransferCoefficient1");
    EXPECT_EQ(rows[42].substr(defaultColumn, 3), "-1 ");
    EXPECT_EQ(rows[42].substr(unitColumn, 4), "W/K ");
    EXPECT_EQ(rows[80].substr(meaningColumn), "collector area of the field");
    EXPECT_EQ(rows[10].substr(defaultColumn, 20), "0.036311832389534775");
}

}  // namespace
}  // namespace tervalo::cli
