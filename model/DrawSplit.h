// Split of the building's draw-off among the four dwelling types.
//
//   base_k = (1/3600 * buildingDrawFlow) * drawFlowFactor          [kg/s]
//   dwellingDrawFlow_k = (w_k / buildingDrawWeight) * base          [kg/s per dwelling]
//
// The quotient of the weights is formed first; the same quotient, the type's
// share, splits the primary supply flow among the supply branches.
#pragma once

#include <array>

#include "model/Tervalo.h"

namespace tervalo {

inline constexpr int dwellingTypeCount = 4;

// 1/3600: litres per hour to kilograms per second, one litre counted as one kilogram.
inline constexpr double litresPerHourToKilogramsPerSecond = 0.0002777777777777778;

using DwellingTypeArray = std::array<double, dwellingTypeCount>;

// The shares of the four types, w_k / buildingDrawWeight.
DwellingTypeArray dwellingShares(const Parameters& parameters);

// dwellingDrawFlow of the four types from their shares, kg/s.
DwellingTypeArray splitBuildingDrawOff(const DwellingTypeArray& shares, double drawFlowFactor,
                                       double buildingDrawFlow);

// The same with the shares of `parameters`.
DwellingTypeArray splitBuildingDrawOff(const Parameters& parameters, double buildingDrawFlow);

}  // namespace tervalo
