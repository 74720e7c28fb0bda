// The building in dwellings and the draw-off sources, through the built
// program: the same tap energy per person in any building described by
// --dwellings and --occupants, the warning of a broken draw split however it
// was set, the tapping cycles' daily energy at the tap, every source over the
// reference weather, profile files read back bit for bit, and one clear
// message for each bad profile.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "HostTestSupport.h"

namespace tervalo::cli {
namespace {

using testing::ProcessResult;
using testing::runTervalo;
using testing::ScratchDirectory;

constexpr int badInputExit = 1;
constexpr double daysPerYear = 365.0;
const std::string chicagoEpw =
    std::string(TERVALO_TEST_DATA_DIR) + "/USA_IL_Chicago-OHare.Intl.AP.725300_TMY3.epw";
constexpr const char* warningText = "dwelling counts and draw weights give the dwellings";

// Runs tervalo with `arguments` and --json into `scratch`; the totals of the run.
nlohmann::json runTotals(const ScratchDirectory& scratch, std::vector<std::string> arguments,
                         ProcessResult* result = nullptr) {
    arguments.insert(arguments.begin(), "run");
    arguments.push_back("--json");
    arguments.push_back(scratch.path("summary.json"));
    const ProcessResult run = runTervalo(arguments);
    if (result != nullptr) {
        *result = run;
    }
    EXPECT_EQ(run.exitCode, 0) << run.err;
    if (run.exitCode != 0) {
        return nlohmann::json::object();
    }
    return nlohmann::json::parse(scratch.read("summary.json"))["totals"];
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// The default building (10 dwellings of each type, 1..4 people: 100 people)
// and 8,8,6,2 dwellings of 1..4 people (50 people) give every person the same
// flow: both the reference draw-off and the weights halve, and halving is
// exact in binary, so the dwellings' flows are the same doubles. The year's
// tap energy per person then differs only by the rounding of the meters'
// sums, at most 525,600 steps of one rounding each: 1e-10 relative bounds it.
// So over the reference year, and over a weather file.
TEST(BuildingDrawEndToEnd, EveryBuildingGivesEachPersonTheSameTapEnergyWithoutAWarning) {
    ScratchDirectory scratch;
    struct Case {
        const char* name;
        std::vector<std::string> weather;
    };
    const Case cases[] = {{"reference year", {}}, {"Chicago", {"--weather", chicagoEpw}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessResult run;
        const nlohmann::json defaults = runTotals(scratch, c.weather, &run);
        EXPECT_EQ(count(run.err, "warning"), 0u) << run.err;
        std::vector<std::string> described = c.weather;
        described.insert(described.end(), {"--dwellings", "8,8,6,2", "--occupants", "1,2,3,4"});
        const nlohmann::json totals = runTotals(scratch, described, &run);
        EXPECT_EQ(count(run.err, "warning"), 0u) << run.err;
        const double perPersonDefault = defaults["tapDemandEnergyTotal"].get<double>() / 100.0;
        const double perPersonDescribed = totals["tapDemandEnergyTotal"].get<double>() / 50.0;
        EXPECT_NEAR(perPersonDescribed, perPersonDefault, 1e-10 * perPersonDefault);
        EXPECT_NEAR(totals["tapDeliveredEnergyTotal"].get<double>() / 50.0,
                    defaults["tapDeliveredEnergyTotal"].get<double>() / 100.0, 1e-10 * perPersonDefault);
    }
}

// However the parameters in force come to break the split, the run says so
// once, with the weight that mends it (an input file's row is named before it).
TEST(BuildingDrawEndToEnd, BrokenDrawSplitWarnsOnceWhicheverWayItWasSet) {
    ScratchDirectory scratch;
    const std::string parameterFile = scratch.write("plant.params", "dwellingCount1 = 8\n");
    const std::string describedFile =
        scratch.write("building.params", "dwellings = 8,8,6,2\noccupants = 1,2,3,4\n");
    std::string input =
        "time,irradianceTotal,irradianceDiffuse,incidenceAngle,outdoorTemperature,"
        "coldWaterTemperature,buildingDrawFlow,dwellingCount1\n";
    for (int row = 0; row < 30; ++row) {
        input += std::to_string(row * 60) + ",500,100,30,10,10,300,8\n";
    }
    const std::string inputFile = scratch.write("input.csv", input);
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* message;  // after "give the dwellings"
    };
    const Case cases[] = {
        {"set on the command line", {"--set", "dwellingCount1=8", "--steps", "60"},
         " 98 % of the building's draw-off; set buildingDrawWeight = 3430 or use --dwellings"},
        {"set in the parameter file", {"--params", parameterFile, "--steps", "60"},
         " 98 % of the building's draw-off; set buildingDrawWeight = 3430 or use --dwellings"},
        {"a column of the input file", {"--input", inputFile},
         " 98 % of the building's draw-off; set buildingDrawWeight = 3430 or use --dwellings"},
        {"a described building with the old divisor",
         {"--dwellings", "8,8,6,2", "--set", "buildingDrawWeight=3500", "--steps", "60"},
         " 50 % of the building's draw-off; set buildingDrawWeight = 1750 or use --dwellings"},
        {"the parameter file's building with the old divisor",
         {"--params", describedFile, "--set", "buildingDrawWeight=3500", "--steps", "60"},
         " 50 % of the building's draw-off; set buildingDrawWeight = 1750 or use --dwellings"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessResult run;
        runTotals(scratch, c.arguments, &run);
        EXPECT_EQ(count(run.err, warningText), 1u) << run.err;
        EXPECT_NE(run.err.find(std::string(warningText) + c.message), std::string::npos) << run.err;
    }
}

// One dwelling running a tapping cycle, every litre of its profile drawn
// (drawFlowFactor 1), meters the cycle's energy a day: the sum of its
// tappings' Qtap in Commission Regulation (EU) No 814/2013, Annex III,
// Table 1. The volume of each tapping is set from the cold water of the step
// it starts in while the meter counts each step's own, and the reference
// mains (and a weather file's) change by well under 0.1 K within a tapping:
// 1 % holds with room to spare. With cycle M the type-1 tank keeps up and
// delivers the demand within the same 1 %; the larger cycles ask more of it
// than its 200 l hold.
TEST(BuildingDrawEndToEnd, OneDwellingMetersItsTappingCycleEnergyEveryDay) {
    ScratchDirectory scratch;
    struct Case {
        const char* name;
        const char* draw;
        double kilowattHoursPerDay;
        bool tankKeepsUp;
        std::vector<std::string> weather;
    };
    const Case cases[] = {{"M", "tapping:M", 5.845, true, {}},
                          {"M in Chicago", "tapping:M", 5.845, true, {"--weather", chicagoEpw}},
                          {"L", "tapping:L", 11.655, false, {}},
                          {"XL", "tapping:XL", 19.07, false, {}},
                          {"XXL", "tapping:XXL", 24.53, false, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessResult run;
        std::vector<std::string> arguments = {"--draw", c.draw, "--dwellings", "1,0,0,0",
                                              "--set", "drawFlowFactor=1"};
        arguments.insert(arguments.end(), c.weather.begin(), c.weather.end());
        const nlohmann::json totals = runTotals(scratch, arguments, &run);
        EXPECT_EQ(count(run.err, "warning"), 0u) << run.err;
        const double demand = totals["tapDemandEnergy1"].get<double>() / daysPerYear;
        const double delivered = totals["tapDeliveredEnergy1"].get<double>() / daysPerYear;
        EXPECT_NEAR(demand, c.kilowattHoursPerDay, 0.01 * c.kilowattHoursPerDay);
        if (c.tankKeepsUp) {
            EXPECT_NEAR(delivered, c.kilowattHoursPerDay, 0.01 * c.kilowattHoursPerDay);
        }
    }
}

// Every source runs with the reference weather and with a weather file, and
// "tervalo loads" gives the
// daily volume the source is defined to draw, printed to 0.1 l:
//   reference, stochastic   45 l a person and day over the year (the
//                           --litres-per-person default; the seasonal swing
//                           sums to nothing over the year)
//   a profile file          its own: a stochastic year written by tervalo loads
//                           and read back meters the same energy, bit for bit
// The tapping cycles' volumes follow the cold water; their energy is checked
// above.
TEST(BuildingDrawEndToEnd, EachSourceRunsAndDrawsItsDefinedVolume) {
    ScratchDirectory scratch;
    struct Case {
        const char* name;
        const char* litresPerPerson;  // as "tervalo loads" prints it, or null
    };
    const Case cases[] = {{"reference", "45.0 per person"},
                          {"stochastic", "45.0 per person"},
                          {"tapping:M", nullptr},
                          {"tapping:XXL", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessResult loads = runTervalo(
            {"loads", "--draw", c.name, "--dwellings", "8,8,6,2", "--output", scratch.path("profile.csv")});
        ASSERT_EQ(loads.exitCode, 0) << loads.err;
        if (c.litresPerPerson != nullptr) {
            EXPECT_NE(loads.out.find(c.litresPerPerson), std::string::npos) << loads.out;
        }
        for (const std::vector<std::string>& weather :
             {std::vector<std::string>{}, std::vector<std::string>{"--weather", chicagoEpw}}) {
            ProcessResult run;
            std::vector<std::string> arguments = {"--draw", c.name, "--dwellings", "8,8,6,2",
                                                  "--steps", "2880"};
            arguments.insert(arguments.end(), weather.begin(), weather.end());
            runTotals(scratch, arguments, &run);
            EXPECT_EQ(count(run.err, "warning"), 0u) << run.err;
        }
    }

    // The written profile is the source itself, bit for bit.
    const std::string profile = scratch.path("stochastic.csv");
    ASSERT_EQ(runTervalo({"loads", "--draw", "stochastic", "--days", "3", "--output", profile}).exitCode, 0);
    const nlohmann::json generated = runTotals(scratch, {"--draw", "stochastic", "--steps", "4320"});
    const nlohmann::json fromFile = runTotals(scratch, {"--draw", profile, "--steps", "4320"});
    EXPECT_EQ(fromFile.dump(), generated.dump());
}

// With --input the file's buildingDrawFlow stays unless --draw is given: the
// written reference year run with the 8,8,6,2 building draws what the
// reference draw-off of 50 people at 90 l does (4,500 l a day, as the
// default building's), and --draw reference replaces it by 50 people at 45 l.
TEST(BuildingDrawEndToEnd, InputFileKeepsItsDrawOffUnlessADrawIsGiven) {
    ScratchDirectory scratch;
    const std::string input = scratch.path("reference.csv");
    ASSERT_EQ(runTervalo({"reference", "--steps", "2880", "--output", input}).exitCode, 0);
    const std::vector<std::string> building = {"--dwellings", "8,8,6,2"};
    const auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), building.begin(), building.end());
        return runTotals(scratch, more);
    };
    EXPECT_EQ(with({"--input", input}).dump(),
              with({"--draw", "reference", "--litres-per-person", "90", "--steps", "2880"}).dump());
    EXPECT_EQ(with({"--input", input, "--draw", "reference"}).dump(), with({"--steps", "2880"}).dump());
}

// Each bad profile ends the run before it starts with one line naming the
// file and line or the nearest name, exit code 1, and no result file.
TEST(BuildingDrawEndToEnd, BadProfilesGetOneClearError) {
    ScratchDirectory scratch;
    struct Case {
        const char* name;
        const char* profile;  // file content, or null for a profile name
        const char* draw;     // --draw when no file
        const char* message;  // what stderr says
    };
    const Case cases[] = {
        {"missing column", "time,flow\n0,10\n60,10\n", nullptr,
         ":1: no column \"buildingDrawFlow\""},
        {"negative flow", "time,buildingDrawFlow\n0,10\n60,-5\n", nullptr,
         ":3: buildingDrawFlow is negative"},
        {"step that does not fit", "time,buildingDrawFlow\n0,10\n45,10\n90,10\n", nullptr,
         ":3: a step of 45"},
        {"time going backwards", "time,buildingDrawFlow\n0,10\n60,10\n30,10\n", nullptr,
         ":4: time 30"},
        {"unknown profile name", nullptr, "tapping:XLL",
         "unknown draw-off profile \"tapping:XLL\"; did you mean \"tapping:XL\"?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string draw = c.profile != nullptr ? scratch.write("profile.csv", c.profile) : c.draw;
        const std::string meters = scratch.path("meters.csv");
        const ProcessResult run = runTervalo({"run", "--draw", draw, "--output", meters});
        EXPECT_EQ(run.exitCode, badInputExit);
        EXPECT_EQ(count(run.err, "\n"), 1u) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(scratch.exists("meters.csv"));
    }
}

}  // namespace
}  // namespace tervalo::cli
