// Everything the model carries from one step to the next, held by the
// components that own it.
#pragma once

#include <array>

#include "model/DrawSplit.h"
#include "model/DwellingUnit.h"
#include "model/EnergyMeters.h"
#include "model/SolarDistributionLoop.h"
#include "solar/CollectorField.h"
#include "solar/SolarPumpControl.h"

namespace tervalo {

struct ModelState {
    MeterArray energyMeters{};                               // cumulative meters, kWh (channel 32 kWh/m2)
    CollectorField collector;                                // collector temperature, held inlet and flow
    SolarPumpControl pumpControl;                            // two relays and the held pump command
    SolarDistributionLoop loop;                              // the two primary pipes
    PipePropertiesCache primaryPipeProperties;               // of the two primary pipes' parameters
    PipePropertiesCache branchPipeProperties;                // of the eight branch pipes' parameters
    std::array<DwellingUnit, dwellingTypeCount> dwellings;  // dwelling types 1 to 4
};

}  // namespace tervalo
