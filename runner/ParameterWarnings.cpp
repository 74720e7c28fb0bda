#include "runner/ParameterWarnings.h"

#include <algorithm>

#include "core/Step.h"
#include "loads/Building.h"
#include "model/DwellingTypes.h"
#include "runner/ParameterSettings.h"
#include "runner/Text.h"
#include "storage/StorageTank.h"

namespace tervalo::runner {

namespace {

constexpr double Parameters::*dwellingDrawWeightFields[dwellingTypeCount] = {
    &Parameters::dwellingDrawWeight1, &Parameters::dwellingDrawWeight2,
    &Parameters::dwellingDrawWeight3, &Parameters::dwellingDrawWeight4};

std::string named(double Parameters::*field, const Parameters& parameters) {
    return std::string(parameterName(field)) + " = " + roundTrip(parameters.*field);
}

}  // namespace

std::vector<ParameterWarning> checkParameters(const Parameters& parameters) {
    std::vector<ParameterWarning> warnings;
    for (int type = 0; type < dwellingTypeCount; ++type) {
        const DwellingTypeFields& fields = dwellingTypeFields[type];
        const std::string typeName = "type " + std::to_string(type + 1);
        const bool hasBackupCoil = parameters.*fields.backupCoilHeightFraction > 0.0 &&
                                   parameters.*fields.backupCoilTransferCoefficient > 0.0;
        if (parameters.*fields.hydronicBackupShare > 0.0 && !hasBackupCoil) {
            warnings.push_back(
                {std::string(parameterName(fields.hydronicBackupShare)),
                 named(fields.hydronicBackupShare, parameters) + " but " + typeName +
                     " has no backup coil (" + named(fields.backupCoilHeightFraction, parameters) +
                     ", " + named(fields.backupCoilTransferCoefficient, parameters) +
                     "; both must be above 0)"});
        }
        const bool twoZones = parameters.*fields.solarCoilHeightFraction != 0.0 &&
                              parameters.*fields.backupCoilHeightFraction != 0.0;
        const double upperZone = parameters.*fields.upperZoneVolumeFraction;
        if (twoZones && !(upperZone > 0.0 && upperZone < 1.0)) {
            warnings.push_back({std::string(parameterName(fields.upperZoneVolumeFraction)),
                                named(fields.upperZoneVolumeFraction, parameters) +
                                    " is not between 0 and 1 (exclusive), but the " + typeName +
                                    " tank is split into two zones by its two coils"});
        }
        // A zone too thin to resolve is widened by the tank, the same
        // decision splitTankZones reports.
        const TankZoneSplit split = splitTankZones(upperZone, parameters.*fields.backupCoilHeightFraction,
                                                   parameters.*fields.solarCoilHeightFraction);
        if (split.widened && upperZone > 0.0 && upperZone < 1.0) {
            const bool upperIsThin = split.upperZoneVolumeFraction < 0.5;
            warnings.push_back({std::string(parameterName(fields.upperZoneVolumeFraction)) + " too thin",
                                named(fields.upperZoneVolumeFraction, parameters) + ": the " +
                                    (upperIsThin ? "upper" : "lower") + " zone of the " + typeName +
                                    " tank is too thin for its draw-off to be resolved; the tank runs "
                                    "with " + roundTrip(split.upperZoneVolumeFraction) + ", the " +
                                    (upperIsThin ? "smallest" : "largest") +
                                    " value resolved exactly"});
        }
    }
    // The dwellings draw sum_k n_k w_k / buildingDrawWeight of the building's
    // draw-off (times drawFlowFactor); anything but all of it is a slip.
    loads::DrawSplitSettings split;
    for (int type = 0; type < dwellingTypeCount; ++type) {
        split.dwellingCount[static_cast<std::size_t>(type)] = parameters.*dwellingTypeFields[type].dwellingCount;
        split.drawWeight[static_cast<std::size_t>(type)] = parameters.*dwellingDrawWeightFields[type];
    }
    split.buildingDrawWeight = parameters.buildingDrawWeight;
    const loads::DrawSplitCheck check = loads::checkDrawSplit(split);
    if (!check.consistent) {
        warnings.push_back({"buildingDrawWeight", check.warning});
    }
    if (parameters.timeStep != stepSeconds) {
        warnings.push_back({"timeStep", named(&Parameters::timeStep, parameters) +
                                            " s, but the model steps by 60 s: pipes and tanks "
                                            "would disagree with the integrators and meters"});
    }
    return warnings;
}

std::vector<ParameterWarning> ParameterWarningTracker::newWarnings(const Parameters& parameters) {
    std::vector<ParameterWarning> current = checkParameters(parameters);
    std::vector<ParameterWarning> fresh;
    std::vector<std::string> keys;
    for (ParameterWarning& warning : current) {
        if (std::find(activeKeys_.begin(), activeKeys_.end(), warning.key) == activeKeys_.end()) {
            fresh.push_back(warning);
        }
        keys.push_back(std::move(warning.key));
    }
    activeKeys_ = std::move(keys);
    return fresh;
}

}  // namespace tervalo::runner
