// Parameter combinations that the model accepts but that describe no real
// installation: the run goes on, the user is told.
//
// - a hydronic backup share above 0 for a type without a backup coil (its
//   coil height fraction or its coil transfer coefficient at or below 0):
//   the hydronic part of the backup feeds a coil that cannot exchange heat;
// - a two-zone tank (both coil height fractions of a type non-zero) whose
//   upper-zone volume fraction is not strictly between 0 and 1: one zone
//   then has no volume;
// - a two-zone tank whose thinner zone holds less of the volume than the
//   tank resolves exactly (storage/StorageTank.h): the tank widens it to the
//   thinnest zone resolved, and the warning names that share;
// - dwelling counts, draw weights and buildingDrawWeight that do not give the
//   dwellings the whole of the building's draw-off (sum_k n_k w_k /
//   buildingDrawWeight not 1, loads/Building.h): part of the profile is lost,
//   or drawn twice;
// - a timeStep other than 60 s: the pipes and tanks would step by it while
//   the integrators and meters always count 60 s.
#pragma once

#include <string>
#include <vector>

#include "model/Tervalo.h"

namespace tervalo::runner {

struct ParameterWarning {
    std::string key;      // which condition, so that it is reported once while it lasts
    std::string message;  // what is wrong, with the values involved
};

// Every condition above that `parameters` fulfil, in parameter order.
std::vector<ParameterWarning> checkParameters(const Parameters& parameters);

// Tells each condition once, when it appears: a condition that lasts over
// many parameter changes is not repeated, one that clears and comes back is.
class ParameterWarningTracker {
public:
    // The warnings of `parameters` that were not active at the last check.
    std::vector<ParameterWarning> newWarnings(const Parameters& parameters);

private:
    std::vector<std::string> activeKeys_;  // keys found at the last check
};

}  // namespace tervalo::runner
