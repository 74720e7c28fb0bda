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

// Share of dwelling type k (0-based): w_k / buildingDrawWeight.
double dwellingShare(const Parameters& parameters, int type);

// dwellingDrawFlow of the four types, kg/s.
std::array<double, dwellingTypeCount> splitBuildingDrawOff(const Parameters& parameters,
                                                           double buildingDrawFlow);

}  // namespace tervalo
