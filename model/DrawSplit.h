// Split of the building's draw-off among the four dwelling types.
//
//   base_k = (1/3600 * buildingDrawFlow) * drawFlowFactor          [kg/s]
//   dwellingDrawFlow_k = (w_k / buildingDrawWeight) * base          [kg/s per dwelling]
//
// The quotient of the weights is formed first; the same quotient, the type's
// share, splits the primary supply flow among the supply branches.
#pragma once

#include "model/DwellingTypes.h"
#include "model/Tervalo.h"

namespace tervalo {

// The shares of the four types, w_k / buildingDrawWeight.
DwellingTypeArray dwellingShares(const Parameters& parameters);

// dwellingDrawFlow of the four types from their shares, kg/s.
DwellingTypeArray splitBuildingDrawOff(const DwellingTypeArray& shares, double drawFlowFactor,
                                       double buildingDrawFlow);

}  // namespace tervalo
