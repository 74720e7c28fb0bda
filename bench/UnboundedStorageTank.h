// A benchmark-only copy of the tank call with the draw-off it had before the
// step was bounded, to measure the worst step before and after.
#pragma once

#include "storage/StorageTank.h"

namespace tervalo::bench {

struct UnboundedTankCall {
    TankOutputs outputs;   // as computeStorageTank gave them
    long subSteps = 0;     // draw-off sub-steps made
    bool limited = false;  // stopped at the sub-step limit before the draw-off ended
};

UnboundedTankCall computeUnboundedStorageTank(const TankConfig& config, const TankInputs& inputs,
                                              TankState& tankState, long subStepLimit);

}  // namespace tervalo::bench
