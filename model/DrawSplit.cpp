#include "model/DrawSplit.h"

#include "core/Units.h"

namespace tervalo {

namespace {
constexpr double Parameters::*drawWeightFields[dwellingTypeCount] = {
    &Parameters::dwellingDrawWeight1,
    &Parameters::dwellingDrawWeight2,
    &Parameters::dwellingDrawWeight3,
    &Parameters::dwellingDrawWeight4,
};
}  // namespace

DwellingTypeArray dwellingShares(const Parameters& parameters) {
    DwellingTypeArray shares{};
    for (int type = 0; type < dwellingTypeCount; ++type) {
        shares[type] = parameters.*drawWeightFields[type] / parameters.buildingDrawWeight;
    }
    return shares;
}

DwellingTypeArray splitBuildingDrawOff(const DwellingTypeArray& shares, double drawFlowFactor,
                                       double buildingDrawFlow) {
    const double base = (litresPerHourToKilogramsPerSecond * buildingDrawFlow) * drawFlowFactor;
    DwellingTypeArray flows{};
    for (int type = 0; type < dwellingTypeCount; ++type) {
        flows[type] = shares[type] * base;
    }
    return flows;
}

}  // namespace tervalo
