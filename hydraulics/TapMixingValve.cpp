#include "hydraulics/TapMixingValve.h"

#include "core/Units.h"

namespace tervalo {

double mixedTapTemperature(double hotFraction, double hotTemperature, double coldTemperature,
                           double drawFlow, double setpointTemperature) {
    if (drawFlow > 0.0) {
        return (1.0 - hotFraction) * coldTemperature + hotFraction * hotTemperature;
    }
    return setpointTemperature;
}

void computeTapMixingValve(double hotTemperature, double coldTemperature, double drawFlow,
                           TapMixingValveOutputs& outputs, double setpointTemperature) {
    double fraction = 1.0;
    if (drawFlow >= 0.0 && setpointTemperature <= hotTemperature) {
        if (hotTemperature == coldTemperature && setpointTemperature == coldTemperature) {
            // 0/0: every fraction mixes to the same temperature; draw from the tank.
            fraction = 1.0;
        } else {
            fraction = (setpointTemperature - coldTemperature) / (hotTemperature - coldTemperature);
            if (fraction <= 0.0) {
                fraction = 0.0;
            }
        }
    }

    const double mixedTemperature =
        mixedTapTemperature(fraction, hotTemperature, coldTemperature, drawFlow, setpointTemperature);

    outputs.hotFraction = fraction;
    outputs.deliveredTapPower =
        drawFlow * tapWaterHeatCapacity * (mixedTemperature - coldTemperature) * wattsToKilojoulesPerHour;
    outputs.demandTapPower =
        drawFlow * tapWaterHeatCapacity * (setpointTemperature - coldTemperature) * wattsToKilojoulesPerHour;
}

}  // namespace tervalo
