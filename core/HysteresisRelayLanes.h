// Four relays with hysteresis in lanes, each lane what a HysteresisRelay gives.
#pragma once

#include "core/HysteresisRelay.h"
#include "core/Lanes.h"

namespace tervalo {

struct HysteresisRelayLanes {
    LaneMask on = noLanes;  // relay mode of each lane

    [[gnu::always_inline]] Lanes evaluate(Lanes input, double switchOnValue, double switchOffValue) {
        on = select(input >= splat(switchOnValue), allLanes,
                    select(input <= splat(switchOffValue), noLanes, on));
        return oneWhere(on);
    }
};

}  // namespace tervalo
