// Four pump controls in lanes, each lane what a SolarPumpControl gives.
#pragma once

#include "core/HysteresisRelayLanes.h"
#include "core/Lanes.h"
#include "solar/SolarPumpControl.h"

namespace tervalo {

struct SolarPumpControlOutputsLanes {
    Lanes pumpCommand;  // this step's command, 0 or 1
    Lanes loopFlow;     // loop mass flow from the previous step's command, kg/s
};

struct SolarPumpControlLanes {
    HysteresisRelayLanes differentialRelay;  // collector-to-return difference relay
    HysteresisRelayLanes returnLimitRelay;   // return temperature relay
    Lanes heldPumpCommand{};                 // command of the previous step, 0 or 1

    [[gnu::always_inline]] void initialize() { *this = SolarPumpControlLanes{}; }

    // This step's command, and the loop flow from the held one.
    [[gnu::always_inline]] SolarPumpControlOutputsLanes evaluate(Lanes collectorOutletTemperature,
                                                                 Lanes loopReturnTemperature,
                                                                 Lanes collectorSpecificFlow, Lanes collectorArea) {
        const Lanes differential = differentialRelay.evaluate(collectorOutletTemperature - loopReturnTemperature,
                                                              differentialSwitchOn, differentialSwitchOff);
        const Lanes returnLimit = returnLimitRelay.evaluate(returnLimitReference - loopReturnTemperature,
                                                            returnLimitSwitchOn, returnLimitSwitchOff);
        const Lanes limitTerm = oneWhere(collectorOutletTemperature <= splat(collectorTemperatureLimit));
        return {
            .pumpCommand = limitTerm * differential * returnLimit,
            .loopFlow = ((collectorSpecificFlow * collectorArea) / secondsPerHour) * heldPumpCommand,
        };
    }

    [[gnu::always_inline]] void update(Lanes pumpCommand) { heldPumpCommand = pumpCommand; }
};
}  // namespace tervalo
