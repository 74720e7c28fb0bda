#include "core/HysteresisRelay.h"

namespace tervalo {

double HysteresisRelay::evaluate(double input, double switchOnValue, double switchOffValue) {
    if (input >= switchOnValue) {
        on = true;
    } else if (input <= switchOffValue) {
        on = false;
    }
    return on ? 1.0 : 0.0;
}

}  // namespace tervalo
