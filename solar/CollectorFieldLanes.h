// Four collector fields in lanes, each lane what a CollectorField gives.
#pragma once

#include "core/ClampedIntegratorLanes.h"
#include "core/DegreeCosine.h"
#include "core/Lanes.h"
#include "core/Units.h"
#include "solar/CollectorField.h"

namespace tervalo {

struct CollectorWeatherLanes {
    Lanes irradianceTotal;     // W/m2
    Lanes irradianceDiffuse;   // W/m2
    Lanes incidenceAngle;      // degrees
    Lanes outdoorTemperature;  // degC
};

struct CollectorParametersLanes {
    Lanes opticalEfficiency;          // eta0
    Lanes incidenceAngleCoefficient;  // b0
    Lanes lossCoefficient1;           // a1, W/(m2 K)
    Lanes lossCoefficient2;           // a2, W/(m2 K2)
    Lanes heatCapacity;               // J/(m2 K)
    Lanes area;                       // m2
    Lanes solarFluidHeatCapacity;     // J/(kg K)
};

struct CollectorFieldLanes {
    Lanes temperature{};                  // lumped collector temperature, degC
    Lanes heldInletTemperature{};             // degC
    Lanes heldFlow{};                         // kg/s

    [[gnu::always_inline]] void initialize() {
        temperature = splat(initialCollectorTemperature);
        heldInletTemperature = splat(initialCollectorInletTemperature);
        heldFlow = splat(0.0);
    }

    [[gnu::always_inline]] Lanes outletTemperature() const {
        return select(heldFlow > splat(0.0), meanOfTwo * temperature - heldInletTemperature, temperature);
    }

    // The rate of the collector temperature, K/s, as heatBalance() gives it.
    [[gnu::always_inline]] Lanes temperatureRate(const CollectorWeatherLanes& weather,
                                                 const CollectorParametersLanes& parameters) const {
        const Lanes flow = heldFlow;
        const Lanes inletTemperature = heldInletTemperature;
        const Lanes outlet = outletTemperature();
        const Lanes meanTemperature = select(flow > splat(0.0), (outlet + inletTemperature) / meanOfTwo, temperature);
        const Lanes deltaT = meanTemperature - weather.outdoorTemperature;
        // The cosine lane by lane, only where the beam counts, as a lone field takes it.
        Lanes incidenceAngleModifier = splat(0.0);
        for (std::size_t lane = 0; lane < laneCount; ++lane) {
            if (!(weather.incidenceAngle[lane] > incidenceAngleCutoff)) {
                incidenceAngleModifier[lane] = 1.0 - (1.0 / cosDegrees(weather.incidenceAngle[lane]) - 1.0) *
                                                         parameters.incidenceAngleCoefficient[lane];
            }
        }
        const Lanes optical = (parameters.opticalEfficiency * incidenceAngleModifier) *
                                  (weather.irradianceTotal - weather.irradianceDiffuse) +
                              (parameters.opticalEfficiency * diffuseIrradianceFactor) * weather.irradianceDiffuse;
        const Lanes loss = (parameters.lossCoefficient2 * deltaT + parameters.lossCoefficient1) * deltaT;
        const Lanes extracted =
            ((flow * parameters.solarFluidHeatCapacity) * (outlet - inletTemperature)) / parameters.area;
        return ((optical - loss) - extracted) / parameters.heatCapacity;
    }

    [[gnu::always_inline]] void update(Lanes temperatureRate, Lanes inletTemperature, Lanes flow) {
        temperature = ClampedIntegratorLanes::limit(static_cast<double>(stepSeconds) * temperatureRate + temperature);
        heldInletTemperature = inletTemperature;
        heldFlow = flow;
    }
};
}  // namespace tervalo
