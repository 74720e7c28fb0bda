// The parameters of "tervalo run": defaults, then the parameter file, then
// every --set.
#include "cli/Run.h"

#include <gtest/gtest.h>

#include <string>

#include "HostTestSupport.h"

namespace tervalo::cli {
namespace {

using runner::StatusCode;

TEST(ParameterSetting, CommandLineWinsOverTheFileAndBothOverTheDefaults) {
    testing::ScratchDirectory directory;
    RunOptions options;
    options.parameterFile =
        directory.write("plant.params", "collectorArea = 60\ntankVolume1 = 0.25\n");
    options.settings = {"collectorArea=70", "dwellingCount4=3"};
    Parameters parameters{};
    ASSERT_TRUE(resolveParameters(options, parameters).ok());
    EXPECT_EQ(parameters.collectorArea, 70.0);
    EXPECT_EQ(parameters.tankVolume1, 0.25);
    EXPECT_EQ(parameters.dwellingCount4, 3.0);
    EXPECT_EQ(parameters.tankVolume2, 0.2);

    options.parameterFile = directory.path("absent.params");
    const Status missing = resolveParameters(options, parameters);
    EXPECT_EQ(missing.code, StatusCode::fileFailure);
    EXPECT_NE(missing.message.find("absent.params"), std::string::npos) << missing.message;
}

}  // namespace
}  // namespace tervalo::cli
