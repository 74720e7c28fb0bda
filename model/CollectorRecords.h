// The collector field's weather and parameters from the model's records, as
// the step hands them over; a host that re-reads the collector's heat
// balance after a step builds them the same way.
#pragma once

#include "model/Tervalo.h"
#include "solar/CollectorField.h"

namespace tervalo {

inline CollectorWeather collectorWeather(const ExternalInputs& u) {
    return CollectorWeather{
        .irradianceTotal = u.irradianceTotal,
        .irradianceDiffuse = u.irradianceDiffuse,
        .incidenceAngle = u.incidenceAngle,
        .outdoorTemperature = u.outdoorTemperature,
    };
}

inline CollectorParameters collectorParameters(const Parameters& p) {
    return CollectorParameters{
        .opticalEfficiency = p.collectorOpticalEfficiency,
        .incidenceAngleCoefficient = p.incidenceAngleCoefficient,
        .lossCoefficient1 = p.collectorLossCoefficient1,
        .lossCoefficient2 = p.collectorLossCoefficient2,
        .heatCapacity = p.collectorHeatCapacity,
        .area = p.collectorArea,
        .solarFluidHeatCapacity = p.solarFluidHeatCapacity,
    };
}

}  // namespace tervalo
