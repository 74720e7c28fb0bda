// Parameters by name: "--set" arguments, parameter files, and the order in
// which they reach the parameter record.
#include "runner/ParameterSettings.h"

#include <gtest/gtest.h>

#include <sstream>

#include "runner/Text.h"

namespace tervalo::runner {
namespace {

std::vector<ParameterSetting> readText(const std::string& text, Status& status) {
    std::istringstream stream(text);
    std::vector<ParameterSetting> settings;
    status = readParameterFile(stream, "plant.params", settings);
    return settings;
}

TEST(ParameterFile, ReadsAssignmentsBetweenCommentsAndBlankLines) {
    Status status;
    const std::vector<ParameterSetting> settings = readText(
        "\xEF\xBB\xBF# a larger plant, as a spreadsheet program saves it\n"
        "\n"
        "collectorArea = 60   # m2\n"
        "   tankVolume3=0.35\r\n"
        "dwellingCount1 = 12\n"
        "collectorArea = 80\n",
        status);
    ASSERT_TRUE(status.ok()) << status.message;
    Parameters parameters = defaultParameters();
    applySettings(settings, parameters);
    EXPECT_EQ(parameters.collectorArea, 80.0);  // the later line wins
    EXPECT_EQ(parameters.tankVolume3, 0.35);
    EXPECT_EQ(parameters.dwellingCount1, 12.0);
    EXPECT_EQ(parameters.tankVolume1, 0.2);  // untouched
}

struct BadFileCase {
    const char* name;
    const char* text;
    const char* message;
};

// Shown by its name when a case fails.
void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

class BadParameterFile : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(BadParameterFile, NamesTheLineAndTheFault) {
    Status status;
    readText(GetParam().text, status);
    EXPECT_EQ(status.code, StatusCode::badInput);
    EXPECT_EQ(status.message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    ParameterFile, BadParameterFile,
    ::testing::Values(
        BadFileCase{"UnknownName", "collectorArea = 60\ntankVolum1 = 0.3\n",
                    "plant.params:2: unknown parameter 'tankVolum1'; did you mean 'tankVolume1'?"},
        BadFileCase{"NoSuggestion", "# plant\nqwertyuiopasdf = 1\n",
                    "plant.params:2: unknown parameter 'qwertyuiopasdf'"},
        BadFileCase{"NoEqualsSign", "\n\ncollectorArea 60\n",
                    "plant.params:3: expected 'name = value', got 'collectorArea 60'"},
        BadFileCase{"NotANumber", "collectorArea = sixty\n",
                    "plant.params:1: value of collectorArea: 'sixty' is not a finite number"},
        BadFileCase{"Infinite", "collectorArea = inf\n",
                    "plant.params:1: value of collectorArea: 'inf' is not a finite number"},
        BadFileCase{"MissingValue", "collectorArea =\n",
                    "plant.params:1: value of collectorArea: '' is not a finite number"},
        BadFileCase{"ByteOrderMarkOnALaterLine", "collectorArea = 1\n\xEF\xBB\xBFtankVolume1 = 1\n",
                    "plant.params:2: unknown parameter '\xEF\xBB\xBFtankVolume1'; did you mean "
                    "'tankVolume1'?"}),
    [](const auto& info) { return info.param.name; });

TEST(ParameterFile, ALineOverTheCapIsBadInput) {
    Status status;
    readText("collectorArea = 1\n# " + std::string(maximumLineLength, '-') + "\n", status);
    EXPECT_EQ(status.code, StatusCode::badInput);
    EXPECT_EQ(status.message, "plant.params: line 2 is longer than 1 MiB");
}

TEST(ParameterSetting, ParsesNameEqualsValue) {
    ParameterSetting setting;
    ASSERT_TRUE(parseSetting("hydronicBackupShare2=0.25", setting).ok());
    EXPECT_EQ(setting.parameter->name, "hydronicBackupShare2");
    EXPECT_EQ(setting.value, 0.25);

    const Status unknown = parseSetting("colectorArea=3", setting);
    EXPECT_EQ(unknown.code, StatusCode::badInput);
    EXPECT_EQ(unknown.message,
              "--set colectorArea=3: unknown parameter 'colectorArea'; did you mean 'collectorArea'?");
    EXPECT_EQ(parseSetting("collectorArea", setting).code, StatusCode::badInput);
}

TEST(ParameterNames, FollowTheTablesInRecordOrder) {
    EXPECT_EQ(parameterNames.front(), "buildingDrawWeight");
    EXPECT_EQ(parameterNames.back(), "collectorArea");
    EXPECT_EQ(inputNames.front(), "irradianceTotal");
    EXPECT_EQ(inputNames.back(), "buildingDrawFlow");
    EXPECT_EQ(parameterName(&Parameters::upperZoneVolumeFraction3), "upperZoneVolumeFraction3");
    ASSERT_NE(findInput("coldWaterTemperature"), nullptr);
    EXPECT_EQ(findInput("coldWaterTemperature")->field, &ExternalInputs::coldWaterTemperature);
    EXPECT_EQ(findInput("coldwatertemperature"), nullptr);
}

}  // namespace
}  // namespace tervalo::runner
