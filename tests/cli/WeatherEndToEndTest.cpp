// Weather files through the built program: a year of Chicago named in the
// summary and replayed bit for bit through the input file that "tervalo
// weather" writes, a leap year's months, filled values warned about, and
// bad files, options and input spacing refused with one message.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "HostTestSupport.h"
#include "weather/EpwFixture.h"

namespace tervalo::cli {
namespace {

using testing::csvRows;
using testing::ProcessResult;
using testing::runTervalo;
using testing::ScratchDirectory;
using weather::chicagoEpw;
using weather::epwDays;
using weather::epwHeader;

// Plane irradiation of the Chicago file on a 40-degree south-facing plane by
// the separate hourly Perez transposition of scripts/check-weather.py, and
// the agreement asked of Tervalo's 60 s series.
constexpr double independentPerezChicago40 = 1603.5;  // kWh/m2
constexpr double perezAgreement = 0.015;              // relative

// `line` with its field `index` (from 0) set to `value`.
std::string withField(std::string line, int index, const std::string& value) {
    std::size_t start = 0;
    for (int i = 0; i < index; ++i) {
        start = line.find(',', start) + 1;
    }
    return line.replace(start, line.find(',', start) - start, value);
}

class WeatherEndToEnd : public ::testing::Test {
protected:
    ScratchDirectory directory;
};

TEST_F(WeatherEndToEnd, AYearOfChicagoIsNamedAndReplaysThroughItsInputFile) {
    const ProcessResult run = runTervalo({"run", "--weather", chicagoEpw, "--tilt", "40", "--json",
                                          directory.path("weather.json")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Weather  Chicago Ohare Intl Ap, IL, USA, typical year"), std::string::npos)
        << run.out;
    const nlohmann::json summary = nlohmann::json::parse(directory.read("weather.json"));
    const nlohmann::json& weather = summary["weather"];
    EXPECT_EQ(weather["year"], "typical year");
    EXPECT_EQ(weather["sky"], "perez");
    EXPECT_NEAR(weather["planeIrradiation"].get<double>(), independentPerezChicago40,
                perezAgreement * independentPerezChicago40);
    // The model's meter sums the same steps in another order and unit.
    EXPECT_NEAR(weather["planeIrradiation"].get<double>(), summary["totals"]["irradiationPerArea"].get<double>(),
                1e-12 * independentPerezChicago40);
    EXPECT_EQ(summary["steps"], 8760 * 60);
    ASSERT_EQ(summary["months"].size(), 12u);
    EXPECT_EQ(summary["months"][1]["steps"], 28 * 1440);

    // The same weather as an input file, with the detail columns that run
    // --input ignores: the same meters to the bit.
    const ProcessResult written = runTervalo({"weather", chicagoEpw, "--tilt", "40", "--detail", "--output",
                                              directory.path("chicago.csv")});
    ASSERT_EQ(written.exitCode, 0) << written.err;
    const ProcessResult replay = runTervalo({"run", "--input", directory.path("chicago.csv"), "--json",
                                             directory.path("input.json")});
    ASSERT_EQ(replay.exitCode, 0) << replay.err;
    const nlohmann::json replayed = nlohmann::json::parse(directory.read("input.json"));
    EXPECT_EQ(replayed["totals"], summary["totals"]);
}

TEST_F(WeatherEndToEnd, TheFileHasTimesFromItsFirstMidnightAndTheDetailColumns) {
    const ProcessResult written = runTervalo({"weather", chicagoEpw, "--detail"});
    ASSERT_EQ(written.exitCode, 0) << written.err;
    const std::string head = written.out.substr(0, written.out.find('\n', written.out.find('\n') + 1));
    const auto rows = csvRows(head);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"time", "irradianceTotal", "irradianceDiffuse",
                                                 "incidenceAngle", "outdoorTemperature",
                                                 "coldWaterTemperature", "buildingDrawFlow", "sunZenith",
                                                 "sunAzimuth", "globalHorizontal", "diffuseHorizontal",
                                                 "beamNormal"}));
    EXPECT_EQ(rows[1][0], "0");
    EXPECT_EQ(rows[1][3], "90");  // midnight: no beam
}

TEST_F(WeatherEndToEnd, ALeapYearKeepsItsTwentyNinthOfFebruary) {
    const std::string file = directory.write(
        "leap.epw", epwHeader("Fixture", 1, "2/28", "3/ 1") +
                        epwDays({{2004, 2, 28}, {2004, 2, 29}, {2004, 3, 1}}));
    const ProcessResult run = runTervalo({"run", "--weather", file, "--json", "-"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json summary = nlohmann::json::parse(run.out);
    EXPECT_EQ(summary["weather"]["year"], "2004");
    ASSERT_EQ(summary["months"].size(), 2u);
    EXPECT_EQ(summary["months"][0]["month"], "Feb");
    EXPECT_EQ(summary["months"][0]["steps"], 2 * 1440);
    EXPECT_EQ(summary["months"][1]["month"], "Mar");
    EXPECT_EQ(summary["months"][1]["steps"], 1440);
}

struct WarningCase {
    const char* name;
    int month;                     // of the one day of the file, in 2010
    int hour;                      // its record to change
    int field;                     // its field (from 0)
    const char* value;             // the new value
    std::vector<std::string> arguments;  // after "run --weather FILE"
    std::string warning;           // the one line on standard error, after "tervalo: warning: FILE: "
};

// Shown by its name when a case fails.
void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.name; }

class WeatherWarning : public WeatherEndToEnd, public ::testing::WithParamInterface<WarningCase> {};

TEST_P(WeatherWarning, NamesTheFileAndWhatWasDone) {
    const WarningCase& c = GetParam();
    const std::string date = std::to_string(c.month) + "/ 1";
    std::string text = epwHeader("Fixture", 1, date, date) + epwDays({{2010, c.month, 1}});
    const std::size_t start = text.find("2010," + std::to_string(c.month) + ",1," + std::to_string(c.hour) + ",");
    const std::size_t end = text.find('\n', start);
    text.replace(start, end - start, withField(text.substr(start, end - start), c.field, c.value));
    const std::string file = directory.write("day.epw", text);
    std::vector<std::string> arguments = {"run", "--weather", file, "--json", directory.path("day.json")};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ProcessResult run = runTervalo(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "tervalo: warning: " + file + ": " + c.warning + "\n");
    EXPECT_NE(run.out.find("  warning: " + c.warning + "\n"), std::string::npos) << run.out;
    const nlohmann::json summary = nlohmann::json::parse(directory.read("day.json"));
    EXPECT_EQ(summary["weather"]["warnings"], nlohmann::json::array({c.warning}));
}

INSTANTIATE_TEST_SUITE_P(
    Host, WeatherWarning,
    ::testing::Values(
        WarningCase{"AMissingDryBulb", 1, 12, 6, "99.9", {"--tilt", "0"},
                    "1 missing value of dry bulb, global or diffuse irradiance was interpolated between their "
                    "neighbours"},
        WarningCase{"IrradianceAtMidnight", 1, 1, 13, "120", {"--tilt", "0"},
                    "1 hour of the file gives global irradiance while the sun stays below the horizon (0.1 "
                    "kWh/m2, shifted time stamps?); that energy is left out"},
        WarningCase{"AVerticalSouthPlaneInJune", 6, 1, 6, "5.5", {"--tilt", "90"},
                    "the plane receives 2 kWh/m2, less than the horizontal 4 kWh/m2, although it faces the "
                    "equator: check the tilt and the azimuth (degrees from south, west positive)"}));

struct BadWeatherCase {
    const char* name;
    std::vector<std::string> arguments;  // "@" is replaced by the scratch directory
    std::string file;                    // content of in.epw
    int exitCode;
    std::string message;                 // the one line on standard error, after "tervalo: "
};

// Shown by its name when a case fails.
void PrintTo(const BadWeatherCase& c, std::ostream* os) { *os << c.name; }

class BadWeather : public WeatherEndToEnd, public ::testing::WithParamInterface<BadWeatherCase> {};

TEST_P(BadWeather, EndsWithOneMessageNamingTheFault) {
    const BadWeatherCase& c = GetParam();
    directory.write("in.epw", c.file);
    const ProcessResult run = runTervalo(directory.placed(c.arguments));
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "tervalo: " + directory.placed(c.message) + "\n");
}

const std::string oneDay = epwHeader("Fixture", 1, "1/ 1", "1/ 1") + epwDays({{2010, 1, 1}});

// The day with the record of `hour` changed by `edit`.
std::string editedDay(int hour, std::string (*edit)(std::string)) {
    std::string text = oneDay;
    const std::size_t start = text.find("2010,1,1," + std::to_string(hour) + ",");
    const std::size_t end = text.find('\n', start);
    text.replace(start, end - start, edit(text.substr(start, end - start)));
    return text;
}

// `count` rows of an input file whose times are an hour apart.
std::string hourlyInput(int count) {
    std::string text =
        "time,irradianceTotal,irradianceDiffuse,incidenceAngle,outdoorTemperature,coldWaterTemperature,"
        "buildingDrawFlow\n";
    for (int row = 0; row < count; ++row) {
        text += std::to_string(row * 3600) + ",0,0,90,5,10,0\n";
    }
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Host, BadWeather,
    ::testing::Values(
        BadWeatherCase{"ADamagedRecord", {"run", "--weather", "@in.epw"},
                       editedDay(5, [](std::string line) { return line.substr(0, line.find(",80,")); }), 1,
                       "@in.epw:13: expected 35 fields, found 8 (a truncated or damaged record)"},
        BadWeatherCase{"ATruncatedFile", {"weather", "@in.epw"}, oneDay.substr(0, oneDay.find("2010,1,1,21,")),
                       1,
                       "@in.epw:28: the file ends with the record of 1/1 ending at hour 20, before the end "
                       "of the data period 1/1 hour 24 (a truncated file)"},
        BadWeatherCase{"NegativeIrradiance", {"weather", "@in.epw"},
                       editedDay(12, [](std::string line) { return withField(line, 13, "-50"); }),
                       1,
                       "@in.epw:20: global horizontal irradiance: -50 W/m2 is outside the physical range 0 "
                       "to 2000 W/m2"},
        BadWeatherCase{"NeitherEpwNorTmy3", {"run", "--weather", "@in.epw"}, hourlyInput(2), 1,
                       "@in.epw:1: not an EPW file (first line LOCATION,...) nor a TMY3 CSV file (second line "
                       "Date (MM/DD/YYYY),...)"},
        BadWeatherCase{"NoSuchFile", {"run", "--weather", "@none.epw"}, oneDay, 2,
                       "cannot open '@none.epw': No such file or directory"},
        BadWeatherCase{"UnknownSky", {"weather", "@in.epw", "--sky", "cloudy"}, oneDay, 1,
                       "--sky 'cloudy': expected isotropic, hdkr or perez"},
        BadWeatherCase{"SkyWithoutWeather", {"run", "--sky", "hdkr"}, oneDay, 1,
                       "--sky requires --weather (see 'tervalo run --help')"},
        BadWeatherCase{"HourlyRowsAtTheMinuteStep", {"run", "--input", "@in.epw"}, hourlyInput(3), 1,
                       "@in.epw:3: time: 3600 s after the row before, but each row lasts 60 s "
                       "(--input-step 60); use --input-step 3600"}));

}  // namespace
}  // namespace tervalo::cli
