#include "loads/Building.h"

#include <gtest/gtest.h>

namespace tervalo::loads {
namespace {

TEST(Building, DefaultDescriptionGivesTheModelsDefaultSplit) {
    const DrawSplitSettings settings = drawSplitSettings(BuildingDescription{});
    EXPECT_EQ(settings.dwellingCount, (DwellingTypeValues{10, 10, 10, 10}));
    EXPECT_EQ(settings.drawWeight, (DwellingTypeValues{35, 70, 105, 140}));
    EXPECT_EQ(settings.buildingDrawWeight, 3500.0);
    EXPECT_TRUE(checkDrawSplit(settings).consistent);
}

// Every described building hands the dwellings the whole draw-off, and every
// person the same part of it: w_k / (P_k buildingDrawWeight) = 1 / persons.
TEST(Building, EveryPersonDrawsTheSameShare) {
    struct Case {
        const char* name;
        BuildingDescription building;
        double persons;
    };
    const Case cases[] = {
        {"default 40 dwellings", {}, 100},
        {"24 dwellings 8,8,6,2 of 1..4 people", {{8, 8, 6, 2}, {1, 2, 3, 4}}, 50},
        {"one single-person dwelling", {{1, 0, 0, 0}, {1, 2, 3, 4}}, 1},
        {"empty type 3, couples of 2.5", {{5, 3, 0, 1}, {2.5, 2, 3, 6}}, 24.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(describeBuildingError(c.building).empty());
        EXPECT_DOUBLE_EQ(totalOccupants(c.building), c.persons);
        const DrawSplitSettings settings = drawSplitSettings(c.building);
        const DrawSplitCheck check = checkDrawSplit(settings);
        EXPECT_TRUE(check.consistent) << check.warning;
        for (int k = 0; k < dwellingTypeCount; ++k) {
            if (c.building.occupants[k] > 0 && c.building.dwellings[k] > 0) {
                EXPECT_NEAR(settings.drawWeight[k] / settings.buildingDrawWeight / c.building.occupants[k],
                            1.0 / c.persons, 1e-15);
            }
        }
    }
}

TEST(Building, BrokenRelationWarnsWithTheWeightThatMendsIt) {
    DrawSplitSettings halved = drawSplitSettings(BuildingDescription{});
    halved.dwellingCount = {5, 5, 5, 5};
    const DrawSplitCheck check = checkDrawSplit(halved);
    EXPECT_FALSE(check.consistent);
    EXPECT_EQ(check.dwellingsShare, 0.5);
    EXPECT_EQ(check.warning,
              "dwelling counts and draw weights give the dwellings 50 % of the building's draw-off; "
              "set buildingDrawWeight = 1750 or use --dwellings");

    DrawSplitSettings oneTypeChanged = drawSplitSettings(BuildingDescription{});
    oneTypeChanged.dwellingCount[0] = 8;
    EXPECT_EQ(checkDrawSplit(oneTypeChanged).warning,
              "dwelling counts and draw weights give the dwellings 98 % of the building's draw-off; "
              "set buildingDrawWeight = 3430 or use --dwellings");
}

TEST(Building, UnusableDescriptionsAreNamed) {
    struct Case {
        const char* name;
        BuildingDescription building;
        const char* message;
    };
    const Case cases[] = {
        {"negative dwellings", {{10, -1, 10, 10}, {1, 2, 3, 4}},
         "the number of dwellings of type 2 must be zero or more"},
        {"negative occupants", {{10, 10, 10, 10}, {1, 2, 3, -4}},
         "the occupants of a type-4 dwelling must be zero or more"},
        {"nobody lives there", {{0, 0, 0, 0}, {1, 2, 3, 4}},
         "the building has no occupants: give at least one dwelling type both dwellings and "
         "occupants"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describeBuildingError(c.building), c.message);
    }
}

}  // namespace
}  // namespace tervalo::loads
