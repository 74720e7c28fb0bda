// Reading an input file: columns in any order, the time column, parameter
// columns, and one precise message for each kind of bad file.
#include "runner/InputCsv.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace tervalo::runner {
namespace {

struct ReadResult {
    Status status;
    std::vector<InputRow> rows;
};

ReadResult readAll(const std::string& text) {
    std::istringstream stream(text);
    InputCsvReader reader(stream, "weather.csv");
    ReadResult result;
    result.status = reader.readHeader();
    if (!result.status.ok()) {
        return result;
    }
    InputRow row;
    while (reader.readRow(row, result.status)) {
        result.rows.push_back(row);
    }
    return result;
}

TEST(InputCsv, ColumnsMayComeInAnyOrderAroundTimeAndParameters) {
    const ReadResult result = readAll(
        "buildingDrawFlow,time,coldWaterTemperature,collectorArea,incidenceAngle,"
        "outdoorTemperature,irradianceDiffuse,irradianceTotal\r\n"
        "120,0,10.5,50,35,4.25,80,800\r\n"
        "\n"
        "0,2023-01-01 00:01,11,,90,-3,0,0\n");
    ASSERT_TRUE(result.status.ok()) << result.status.message;
    ASSERT_EQ(result.rows.size(), 2u);
    const InputRow& first = result.rows[0];
    EXPECT_EQ(first.line, 2);
    EXPECT_EQ(first.inputs.irradianceTotal, 800.0);
    EXPECT_EQ(first.inputs.irradianceDiffuse, 80.0);
    EXPECT_EQ(first.inputs.incidenceAngle, 35.0);
    EXPECT_EQ(first.inputs.outdoorTemperature, 4.25);
    EXPECT_EQ(first.inputs.coldWaterTemperature, 10.5);
    EXPECT_EQ(first.inputs.buildingDrawFlow, 120.0);
    ASSERT_EQ(first.settings.size(), 1u);
    EXPECT_EQ(first.settings[0].parameter->name, "collectorArea");
    EXPECT_EQ(first.settings[0].value, 50.0);
    EXPECT_EQ(first.time, 0.0);
    // The blank line is skipped but counted; a time that is no number is not
    // read; an empty parameter field changes nothing.
    const InputRow& second = result.rows[1];
    EXPECT_EQ(second.line, 4);
    EXPECT_FALSE(second.time);
    EXPECT_EQ(second.inputs.outdoorTemperature, -3.0);
    EXPECT_TRUE(second.settings.empty());
}

struct BadCsvCase {
    const char* name;
    const char* text;
    StatusCode code;
    const char* message;
};

// Shown by its name when a case fails.
void PrintTo(const BadCsvCase& c, std::ostream* os) { *os << c.name; }

class BadInputCsv : public ::testing::TestWithParam<BadCsvCase> {};

TEST_P(BadInputCsv, StopsWithOnePreciseMessage) {
    const ReadResult result = readAll(GetParam().text);
    EXPECT_EQ(result.status.code, GetParam().code);
    EXPECT_EQ(result.status.message, GetParam().message);
}

const std::string header =
    "time,irradianceTotal,irradianceDiffuse,incidenceAngle,outdoorTemperature,"
    "coldWaterTemperature,buildingDrawFlow\n";

INSTANTIATE_TEST_SUITE_P(
    InputCsv, BadInputCsv,
    ::testing::Values(
        BadCsvCase{"EmptyFile", "", StatusCode::badInput, "weather.csv is empty"},
        BadCsvCase{"OnlyBlankLines", "\n  \n\r\n", StatusCode::badInput, "weather.csv is empty"},
        BadCsvCase{"UnknownColumn",
                   "irradianceTotl,irradianceDiffuse,incidenceAngle,outdoorTemperature,"
                   "coldWaterTemperature,buildingDrawFlow\n",
                   StatusCode::badInput,
                   "weather.csv:1: column 1: unknown column 'irradianceTotl'; did you mean "
                   "'irradianceTotal'?"},
        BadCsvCase{"WeatherFileAsInput", "LOCATION,CHICAGO OHARE,IL,USA,TMY3,725300,41.98,-87.92,-6.0,201.0\n",
                   StatusCode::badInput,
                   "weather.csv:1: the header names none of the six inputs, so this is no input CSV "
                   "(an EPW or TMY3 weather file goes with --weather)"},
        BadCsvCase{"MisspeltParameterColumn",
                   "time,irradianceTotal,irradianceDiffuse,incidenceAngle,outdoorTemperature,"
                   "coldWaterTemperature,buildingDrawFlow,tankVolum1\n",
                   StatusCode::badInput,
                   "weather.csv:1: column 8: unknown column 'tankVolum1'; did you mean "
                   "'tankVolume1'?"},
        BadCsvCase{"DuplicateColumn",
                   "irradianceTotal,irradianceDiffuse,incidenceAngle,outdoorTemperature,"
                   "coldWaterTemperature,buildingDrawFlow,irradianceTotal\n",
                   StatusCode::badInput,
                   "weather.csv:1: column 7: column 'irradianceTotal' appears twice"},
        BadCsvCase{"UnnamedColumn",
                   "irradianceTotal,,irradianceDiffuse,incidenceAngle,outdoorTemperature,"
                   "coldWaterTemperature,buildingDrawFlow\n",
                   StatusCode::badInput, "weather.csv:1: column 2 has no name"},
        BadCsvCase{"MissingInputColumn",
                   "time,irradianceTotal,irradianceDiffuse,incidenceAngle,outdoorTemperature,"
                   "buildingDrawFlow\n",
                   StatusCode::badInput, "weather.csv:1: missing input column coldWaterTemperature"},
        BadCsvCase{"MissingInputColumns", "time,irradianceTotal,irradianceDiffuse,incidenceAngle\n",
                   StatusCode::badInput,
                   "weather.csv:1: missing input columns outdoorTemperature, "
                   "coldWaterTemperature, buildingDrawFlow"},
        BadCsvCase{"TooFewFields",
                   "time,irradianceTotal,irradianceDiffuse,incidenceAngle,outdoorTemperature,"
                   "coldWaterTemperature,buildingDrawFlow\n0,0,0,90,5,10,0\n60,0,0,90,5,10\n",
                   StatusCode::badInput, "weather.csv:3: 6 fields, but the header names 7 columns"},
        BadCsvCase{"TooManyFields",
                   "time,irradianceTotal,irradianceDiffuse,incidenceAngle,outdoorTemperature,"
                   "coldWaterTemperature,buildingDrawFlow\n0,0,0,90,5,10,0,7\n",
                   StatusCode::badInput, "weather.csv:2: 8 fields, but the header names 7 columns"},
        BadCsvCase{"WordInInput",
                   "time,irradianceTotal,irradianceDiffuse,incidenceAngle,outdoorTemperature,"
                   "coldWaterTemperature,buildingDrawFlow\n0,0,0,90,5,10,0\n60,0,0,90,warm,10,0\n",
                   StatusCode::badInput,
                   "weather.csv:3: column 5 (outdoorTemperature): 'warm' is not a finite number"},
        BadCsvCase{"NotANumberInInput",
                   "time,irradianceTotal,irradianceDiffuse,incidenceAngle,outdoorTemperature,"
                   "coldWaterTemperature,buildingDrawFlow\n0,nan,0,90,5,10,0\n",
                   StatusCode::badInput,
                   "weather.csv:2: column 2 (irradianceTotal): 'nan' is not a finite number"},
        BadCsvCase{"EmptyInputField",
                   "time,irradianceTotal,irradianceDiffuse,incidenceAngle,outdoorTemperature,"
                   "coldWaterTemperature,buildingDrawFlow\n0,0,0,90,5,,0\n",
                   StatusCode::badInput,
                   "weather.csv:2: column 6 (coldWaterTemperature): '' is not a finite number"},
        BadCsvCase{"InfiniteParameter",
                   "time,irradianceTotal,irradianceDiffuse,incidenceAngle,outdoorTemperature,"
                   "coldWaterTemperature,buildingDrawFlow,collectorArea\n0,0,0,90,5,10,0,-inf\n",
                   StatusCode::badInput,
                   "weather.csv:2: column 8 (collectorArea): '-inf' is not a finite number"}),
    [](const auto& info) { return info.param.name; });

TEST(InputCsv, AByteOrderMarkBeforeTheHeaderIsSkipped) {
    const ReadResult result = readAll(std::string("\xEF\xBB\xBF") + header + "0,1,2,3,4,5,6\n");
    ASSERT_TRUE(result.status.ok()) << result.status.message;
    ASSERT_EQ(result.rows.size(), 1u);
    EXPECT_EQ(result.rows[0].inputs.buildingDrawFlow, 6.0);
}

TEST(InputCsv, ALineOverTheCapIsBadInput) {
    const ReadResult longHeader = readAll(std::string(maximumLineLength + 1, 't'));
    EXPECT_EQ(longHeader.status.code, StatusCode::badInput);
    EXPECT_EQ(longHeader.status.message, "weather.csv: line 1 is longer than 1 MiB");
    const ReadResult longRow = readAll(header + "0,1,2,3,4,5," + std::string(maximumLineLength, '6'));
    EXPECT_EQ(longRow.status.code, StatusCode::badInput);
    EXPECT_EQ(longRow.status.message, "weather.csv: line 2 is longer than 1 MiB");
}

TEST(InputCsv, AHeaderWithoutRowsReadsNoRow) {
    const ReadResult result = readAll(header);
    EXPECT_TRUE(result.status.ok());
    EXPECT_TRUE(result.rows.empty());
}

}  // namespace
}  // namespace tervalo::runner
