#include "storage/BackupHeating.h"

namespace tervalo {

void computeBackupHeating(double heldThermostatCommand, double hydronicShare,
                          const std::array<double, tankNodeCount>& elementPowers,
                          double setpointTemperature, BackupHeating& backup) {
    for (int node = 0; node < tankNodeCount; ++node) {
        backup.heaterPowers[node] = (heldThermostatCommand * elementPowers[node]) * (1.0 - hydronicShare);
    }
    backup.backupFlow =
        ((hydronicShare * backupCoilFullFlow) / secondsPerHour) * heldThermostatCommand;
    backup.backupInletTemperature = setpointTemperature + backupSupplyOffset;
}

double evaluateThermostat(HysteresisRelay& thermostatRelay, double setpointTemperature,
                          double topTemperature) {
    return thermostatRelay.evaluate(setpointTemperature - topTemperature, thermostatSwitchOn,
                                    thermostatSwitchOff);
}

}  // namespace tervalo
