// Four tap mixing valves in lanes, each lane what computeTapMixingValve
// gives: the same valve, its tests taken lane by lane.
#pragma once

#include "core/Lanes.h"
#include "core/Units.h"
#include "hydraulics/TapMixingValve.h"

namespace tervalo {

struct TapMixingValveOutputsLanes {
    Lanes hotFraction;        // share of the draw taken from the tank
    Lanes deliveredTapPower;  // kJ/h
    Lanes demandTapPower;     // kJ/h
};

[[gnu::always_inline]] inline TapMixingValveOutputsLanes computeTapMixingValveLanes(
    Lanes hotTemperature, Lanes coldTemperature, Lanes drawFlow, Lanes setpointTemperature) {
    const LaneMask mixes = (drawFlow >= splat(0.0)) & (setpointTemperature <= hotTemperature);
    const LaneMask allEqual = (hotTemperature == coldTemperature) & (setpointTemperature == coldTemperature);
    Lanes quotient = (setpointTemperature - coldTemperature) / (hotTemperature - coldTemperature);
    quotient = select(quotient <= splat(0.0), splat(0.0), quotient);
    const Lanes fraction = select(mixes & ~allEqual, quotient, splat(1.0));
    const Lanes mixedTemperature = select(drawFlow > splat(0.0),
                                          (1.0 - fraction) * coldTemperature + fraction * hotTemperature,
                                          setpointTemperature);
    return {
        .hotFraction = fraction,
        .deliveredTapPower =
            drawFlow * tapWaterHeatCapacity * (mixedTemperature - coldTemperature) * wattsToKilojoulesPerHour,
        .demandTapPower =
            drawFlow * tapWaterHeatCapacity * (setpointTemperature - coldTemperature) * wattsToKilojoulesPerHour,
    };
}

}  // namespace tervalo
