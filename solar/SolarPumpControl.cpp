#include "solar/SolarPumpControl.h"

namespace tervalo {

void SolarPumpControl::initialize() {
    differentialRelay_ = HysteresisRelay{};
    returnLimitRelay_ = HysteresisRelay{};
    pumpCommand_ = UnitDelay{};
}

SolarPumpControlOutputs SolarPumpControl::evaluate(double collectorOutletTemperature,
                                                   double loopReturnTemperature,
                                                   double collectorSpecificFlow,
                                                   double collectorArea) {
    const double differential =
        differentialRelay_.evaluate(collectorOutletTemperature - loopReturnTemperature,
                                    differentialSwitchOn, differentialSwitchOff);
    const double returnLimit =
        returnLimitRelay_.evaluate(returnLimitReference - loopReturnTemperature,
                                   returnLimitSwitchOn, returnLimitSwitchOff);
    // A NaN outlet temperature fails the test and stops the pump.
    const double limitTerm = collectorOutletTemperature <= collectorTemperatureLimit ? 1.0 : 0.0;

    return {
        .pumpCommand = limitTerm * differential * returnLimit,
        .loopFlow = ((collectorSpecificFlow * collectorArea) / secondsPerHour) * pumpCommand_.output(),
    };
}

void SolarPumpControl::update(double pumpCommand) { pumpCommand_.update(pumpCommand); }

}  // namespace tervalo
