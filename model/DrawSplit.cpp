#include "model/DrawSplit.h"

namespace tervalo {

namespace {
constexpr double Parameters::*drawWeightFields[dwellingTypeCount] = {
    &Parameters::dwellingDrawWeight1,
    &Parameters::dwellingDrawWeight2,
    &Parameters::dwellingDrawWeight3,
    &Parameters::dwellingDrawWeight4,
};
}  // namespace

double dwellingShare(const Parameters& parameters, int type) {
    return parameters.*drawWeightFields[type] / parameters.buildingDrawWeight;
}

std::array<double, dwellingTypeCount> splitBuildingDrawOff(const Parameters& parameters,
                                                           double buildingDrawFlow) {
    const double base =
        (litresPerHourToKilogramsPerSecond * buildingDrawFlow) * parameters.drawFlowFactor;
    std::array<double, dwellingTypeCount> flows{};
    for (int type = 0; type < dwellingTypeCount; ++type) {
        flows[type] = dwellingShare(parameters, type) * base;
    }
    return flows;
}

}  // namespace tervalo
