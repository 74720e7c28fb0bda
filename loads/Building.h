// The building described in dwellings: how many dwellings of each of the four
// types it has and how many people live in each, and the draw-split settings
// that follow from it.
//
// The model splits the building's draw-off among the types by
//   dwellingDrawFlow_k = (w_k / buildingDrawWeight) * drawFlowFactor * buildingDrawFlow
// per dwelling of type k, so the dwellings together draw
//   share = (sum_k n_k w_k) / buildingDrawWeight
// times drawFlowFactor times the building's flow, and carry that share of the
// loop flow. From a description the settings are
//   dwellingCount_k = N_k
//   w_k = 35 P_k                          (35 per occupant: the default weights
//                                          35, 70, 105, 140 of types with 1..4 people)
//   buildingDrawWeight = sum_k N_k w_k    (share = 1)
// so every person draws the same: 35 P_k / sum_k N_k 35 P_k of the building's
// flow, which a profile sized by the building's occupants scales in turn.
#pragma once

#include <string>
#include <vector>

#include "loads/DrawProfile.h"

namespace tervalo::loads {

inline constexpr double drawWeightPerOccupant = 35.0;  // draw weight of one person
// Largest departure of the share from 1 that still counts as 1: far above the
// rounding of four products and a quotient, far below any meant change.
inline constexpr double drawShareTolerance = 1e-9;

struct BuildingDescription {
    DwellingTypeValues dwellings{10, 10, 10, 10};  // number of dwellings of each type
    DwellingTypeValues occupants{1, 2, 3, 4};      // people living in one dwelling of each type
};

// The draw-split settings of the model, as plain numbers.
struct DrawSplitSettings {
    DwellingTypeValues dwellingCount{};  // dwellings of each type
    DwellingTypeValues drawWeight{};     // weight of one dwelling of each type
    double buildingDrawWeight = 0.0;     // divisor of the weights
};

// A check of the settings in force against the relation share = 1.
struct DrawSplitCheck {
    double dwellingsShare = 0.0;        // sum n_k w_k / buildingDrawWeight
    double consistentDrawWeight = 0.0;  // sum n_k w_k, the buildingDrawWeight that gives share 1
    bool consistent = false;            // share within drawShareTolerance of 1
    std::string warning;                // empty when consistent
};

// Empty when the description is usable; else why not: a count or occupancy
// that is negative or not finite, or a building without occupants.
std::string describeBuildingError(const BuildingDescription& building);

DrawSplitSettings drawSplitSettings(const BuildingDescription& building);

DrawSplitCheck checkDrawSplit(const DrawSplitSettings& settings);

double totalDwellings(const BuildingDescription& building);  // sum N_k
double totalOccupants(const BuildingDescription& building);  // sum N_k P_k

// The occupants of every dwelling, type 1 first, the counts rounded to whole
// dwellings: the households of a generator that draws dwelling by dwelling.
std::vector<double> occupantsByDwelling(const BuildingDescription& building);

}  // namespace tervalo::loads
