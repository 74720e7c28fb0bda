// Parameter combinations that the model accepts but no installation has:
// which ones are reported, and that a lasting one is reported once.
#include "runner/ParameterWarnings.h"

#include <gtest/gtest.h>

#include "model/ParameterTable.h"
#include "storage/StorageTank.h"

namespace tervalo::runner {
namespace {

struct WarningCase {
    const char* name;
    std::vector<std::pair<double Parameters::*, double>> changes;  // applied to the defaults
    std::vector<std::string> keys;                                 // expected warnings
};

// Shown by its name when a case fails.
void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.name; }

class ParameterWarnings : public ::testing::TestWithParam<WarningCase> {};

TEST_P(ParameterWarnings, ReportsExactlyTheInvalidCombinations) {
    Parameters parameters = defaultParameters();
    for (const auto& [field, value] : GetParam().changes) {
        parameters.*field = value;
    }
    std::vector<std::string> keys;
    for (const ParameterWarning& warning : checkParameters(parameters)) {
        keys.push_back(warning.key);
        EXPECT_FALSE(warning.message.empty());
    }
    EXPECT_EQ(keys, GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(
    Host, ParameterWarnings,
    ::testing::Values(
        WarningCase{"Defaults", {}, {}},
        WarningCase{"HydronicShareWithoutCoil",
                    {{&Parameters::hydronicBackupShare2, 0.5}},
                    {"hydronicBackupShare2"}},
        WarningCase{"HydronicShareWithCoilHeightOnly",
                    {{&Parameters::hydronicBackupShare3, 1.0},
                     {&Parameters::backupCoilHeightFraction3, 0.3}},
                    {"hydronicBackupShare3"}},
        WarningCase{"HydronicShareWithTransferCoefficientOnly",
                    {{&Parameters::hydronicBackupShare1, 1.0},
                     {&Parameters::backupCoilTransferCoefficient1, 400.0}},
                    {"hydronicBackupShare1"}},
        WarningCase{"HydronicShareWithACompleteCoil",
                    {{&Parameters::hydronicBackupShare4, 1.0},
                     {&Parameters::backupCoilHeightFraction4, 0.3},
                     {&Parameters::backupCoilTransferCoefficient4, 400.0}},
                    {}},
        WarningCase{"TwoZonesWithUpperZoneAtOne",
                    {{&Parameters::backupCoilHeightFraction1, 0.3},
                     {&Parameters::upperZoneVolumeFraction1, 1.0}},
                    {"upperZoneVolumeFraction1"}},
        WarningCase{"TwoZonesWithUpperZoneAtZero",
                    {{&Parameters::backupCoilHeightFraction2, 0.3},
                     {&Parameters::upperZoneVolumeFraction2, 0.0}},
                    {"upperZoneVolumeFraction2"}},
        WarningCase{"TwoZonesWithATooThinUpperZone",
                    {{&Parameters::backupCoilHeightFraction1, 0.66},
                     {&Parameters::upperZoneVolumeFraction1, 1e-12}},
                    {"upperZoneVolumeFraction1 too thin"}},
        WarningCase{"TwoZonesWithATooThinLowerZone",
                    {{&Parameters::backupCoilHeightFraction3, 0.66},
                     {&Parameters::upperZoneVolumeFraction3, 1.0 - 1e-12}},
                    {"upperZoneVolumeFraction3 too thin"}},
        WarningCase{"TwoZonesAtTheThinnestZoneResolved",
                    {{&Parameters::backupCoilHeightFraction2, 0.66},
                     {&Parameters::upperZoneVolumeFraction2, smallestResolvedZoneFraction}},
                    {}},
        WarningCase{"TwoZonesAtTheThinnestLowerZoneResolved",
                    {{&Parameters::backupCoilHeightFraction4, 0.66},
                     {&Parameters::upperZoneVolumeFraction4, largestResolvedUpperZoneFraction}},
                    {}},
        WarningCase{"UniformTankWithATinyUpperZone",
                    {{&Parameters::upperZoneVolumeFraction1, 1e-12}},
                    {}},
        WarningCase{"TwoZonesWithAValidUpperZone",
                    {{&Parameters::backupCoilHeightFraction2, 0.3},
                     {&Parameters::upperZoneVolumeFraction2, 0.5}},
                    {}},
        WarningCase{"UniformTankIgnoresTheUpperZone",
                    {{&Parameters::upperZoneVolumeFraction3, 1.5}},
                    {}},
        WarningCase{"NoSolarCoilHeightMeansNoSplit",
                    {{&Parameters::backupCoilHeightFraction4, 0.3},
                     {&Parameters::solarCoilHeightFraction4, 0.0},
                     {&Parameters::upperZoneVolumeFraction4, 2.0}},
                    {}},
        WarningCase{"CountChangedAlone", {{&Parameters::dwellingCount1, 8.0}}, {"buildingDrawWeight"}},
        WarningCase{"WeightChangedAlone", {{&Parameters::dwellingDrawWeight4, 100.0}}, {"buildingDrawWeight"}},
        WarningCase{"CountsWithTheirDivisor",
                    {{&Parameters::dwellingCount1, 8.0}, {&Parameters::buildingDrawWeight, 3430.0}},
                    {}},
        WarningCase{"NoDivisor", {{&Parameters::buildingDrawWeight, 0.0}}, {"buildingDrawWeight"}},
        WarningCase{"TimeStep", {{&Parameters::timeStep, 30.0}}, {"timeStep"}},
        WarningCase{"SeveralInParameterOrder",
                    {{&Parameters::timeStep, 120.0},
                     {&Parameters::hydronicBackupShare4, 0.2},
                     {&Parameters::hydronicBackupShare1, 0.2}},
                    {"hydronicBackupShare1", "hydronicBackupShare4", "timeStep"}}),
    [](const auto& info) { return info.param.name; });

TEST(ParameterWarnings, MessageNamesTheValuesInvolved) {
    Parameters parameters = defaultParameters();
    parameters.hydronicBackupShare2 = 0.5;
    const std::vector<ParameterWarning> warnings = checkParameters(parameters);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].message,
              "hydronicBackupShare2 = 0.5 but type 2 has no backup coil "
              "(backupCoilHeightFraction2 = 0, backupCoilTransferCoefficient2 = -1; both must be "
              "above 0)");
}

TEST(ParameterWarnings, AThinZoneNamesTheShareTheTankRunsWith) {
    Parameters parameters = defaultParameters();
    parameters.backupCoilHeightFraction1 = 0.66;
    parameters.upperZoneVolumeFraction1 = 1e-12;
    parameters.backupCoilHeightFraction2 = 0.66;
    parameters.upperZoneVolumeFraction2 = 1.0 - 1e-12;
    const std::vector<ParameterWarning> warnings = checkParameters(parameters);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].message,
              "upperZoneVolumeFraction1 = 1e-12: the upper zone of the type 1 tank is too thin for "
              "its draw-off to be resolved; the tank runs with 0.00048816206980717604, the smallest "
              "value resolved exactly");
    EXPECT_EQ(warnings[1].message,
              "upperZoneVolumeFraction2 = 0.999999999999: the lower zone of the type 2 tank is too "
              "thin for its draw-off to be resolved; the tank runs with 0.9995118379301927, the "
              "largest value resolved exactly");
}

TEST(ParameterWarningTracker, TellsAConditionWhenItAppearsAndAgainOnlyAfterItCleared) {
    ParameterWarningTracker tracker;
    Parameters parameters = defaultParameters();
    EXPECT_TRUE(tracker.newWarnings(parameters).empty());
    parameters.timeStep = 30.0;
    EXPECT_EQ(tracker.newWarnings(parameters).size(), 1u);
    parameters.timeStep = 20.0;  // still wrong: already told
    EXPECT_TRUE(tracker.newWarnings(parameters).empty());
    parameters.hydronicBackupShare1 = 1.0;  // a second condition joins
    const std::vector<ParameterWarning> second = tracker.newWarnings(parameters);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].key, "hydronicBackupShare1");
    parameters.timeStep = 60.0;
    EXPECT_TRUE(tracker.newWarnings(parameters).empty());
    parameters.timeStep = 30.0;  // back again: told again
    EXPECT_EQ(tracker.newWarnings(parameters).size(), 1u);
}

}  // namespace
}  // namespace tervalo::runner
