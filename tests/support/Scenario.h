// A deterministic multi-day scenario of weather and draw-off for end-to-end
// tests: a clear-sky daily cycle of irradiance, an outdoor temperature that
// follows the sun, and morning and evening draw-off peaks.
#pragma once

#include <cmath>

#include "model/Tervalo.h"

namespace tervalo::testing {

inline constexpr long stepsPerDay = 1440;
inline constexpr double scenarioPi = 3.141592653589793;

struct ScenarioDay {
    double peakIrradiance = 900.0;      // irradiance at solar noon, W/m2
    double diffuseShare = 0.2;          // diffuse share of the irradiance
    double meanOutdoorTemperature = 12.0;  // degC
    double coldWaterTemperature = 11.0;    // degC
    double peakDrawFlow = 1800.0;       // building draw-off during the peaks, l/h
};

// The inputs of step `step` (0-based) of a scenario whose days all look like `day`.
inline ExternalInputs scenarioInputs(long step, const ScenarioDay& day = {}) {
    const long minute = step % stepsPerDay;
    const double hour = static_cast<double>(minute) / 60.0;
    ExternalInputs inputs{};
    if (hour > 6.0 && hour < 18.0) {
        const double sunShape = std::sin(scenarioPi * (hour - 6.0) / 12.0);
        inputs.irradianceTotal = day.peakIrradiance * sunShape;
        inputs.irradianceDiffuse = day.diffuseShare * inputs.irradianceTotal;
        inputs.incidenceAngle = 90.0 - 70.0 * sunShape;
    } else {
        inputs.incidenceAngle = 90.0;
    }
    inputs.outdoorTemperature =
        day.meanOutdoorTemperature + 6.0 * std::sin(scenarioPi * (hour - 9.0) / 12.0);
    inputs.coldWaterTemperature = day.coldWaterTemperature;
    const bool morningPeak = hour >= 6.5 && hour < 8.5;
    const bool eveningPeak = hour >= 18.5 && hour < 21.5;
    const bool trickle = (minute % 37) < 3;
    if (morningPeak || eveningPeak) {
        inputs.buildingDrawFlow = day.peakDrawFlow;
    } else if (trickle) {
        inputs.buildingDrawFlow = 0.1 * day.peakDrawFlow;
    }
    return inputs;
}

}  // namespace tervalo::testing
