// The roof collector field as one lumped thermal mass per m2 of collector.
//
//   outlet  T_out = 2 T_c - T_in while the held flow is positive, else T_c
//   mean    T_m = (T_out + T_in) / 2 while flowing, else T_c;  dT = T_m - T_outdoor
//   IAM     0 above 85 degrees, else 1 - (1 / cos(theta) - 1) * b0
//   gain    (eta0 * IAM)(G - G_d) + (eta0 * 0.9) G_d - (a2 dT + a1) dT
//           - ((m cp)(T_out - T_in)) / A                        [W/m2]
//   rate    gain / C                                            [K/s]
//
// T_c is the collector temperature, T_in and m the inlet temperature and
// flow held from the primary return pipe of the previous step.
#pragma once

#include "core/ClampedIntegrator.h"
#include "core/DegreeCosine.h"
#include "core/Units.h"
#include "core/UnitDelay.h"

namespace tervalo {

inline constexpr double diffuseIrradianceFactor = 0.9;  // modifier of the diffuse irradiance
inline constexpr double incidenceAngleCutoff = 85.0;    // degrees; no beam gain above it
inline constexpr double initialCollectorTemperature = 30.0;       // degC
inline constexpr double initialCollectorInletTemperature = 50.0;  // degC

struct CollectorWeather {
    double irradianceTotal = 0.0;     // total irradiance in the collector plane, W/m2
    double irradianceDiffuse = 0.0;   // diffuse irradiance in the collector plane, W/m2
    double incidenceAngle = 0.0;      // beam incidence angle, degrees
    double outdoorTemperature = 0.0;  // outdoor air, degC
};

struct CollectorParameters {
    double opticalEfficiency = 0.0;          // zero-loss efficiency eta0
    double incidenceAngleCoefficient = 0.0;  // coefficient b0 of the incidence-angle modifier
    double lossCoefficient1 = 0.0;           // first-order loss coefficient a1, W/(m2 K)
    double lossCoefficient2 = 0.0;           // second-order loss coefficient a2, W/(m2 K2)
    double heatCapacity = 0.0;               // effective heat capacity, J/(m2 K)
    double area = 0.0;                       // collector area, m2
    double solarFluidHeatCapacity = 0.0;     // specific heat of the solar fluid, J/(kg K)
};

struct CollectorHeatBalance {
    double meanTemperature = 0.0;         // collectorMeanTemperature, degC
    double temperatureDifference = 0.0;   // mean minus outdoor temperature, K
    double incidenceAngleModifier = 0.0;  // beam incidence-angle modifier
    double absorbed = 0.0;                // optical gain per m2, W/m2
    double heatLoss = 0.0;                // loss to the outdoor air per m2, W/m2
    double specificGain = 0.0;            // net heat gain per m2, W/m2
    double temperatureRate = 0.0;         // rate of the collector temperature, K/s
};

class CollectorField {
public:
    void initialize();

    // Outlet temperature from the held values; valid anywhere in the output phase.
    double outletTemperature() const;

    // Heat balance per m2 from the held values, this step's weather and the parameters.
    CollectorHeatBalance heatBalance(const CollectorWeather& weather,
                                     const CollectorParameters& parameters) const;

    // Integrates the temperature and holds this step's inlet temperature and flow.
    void update(double temperatureRate, double inletTemperature, double flow);

    double temperature() const { return collectorTemperature_.output(); }
    double heldInletTemperature() const { return collectorInletTemperature_.output(); }
    double heldFlow() const { return collectorFlow_.output(); }

private:
    UnloadedClampedIntegrator collectorTemperature_;  // lumped collector temperature, degC
    UnitDelay collectorInletTemperature_;             // primary return outlet of the previous step, degC
    UnitDelay collectorFlow_;                         // primary return flow of the previous step, kg/s
};

// Defined here, inline, so that the step keeps it inlined although the
// runner's energy audit calls it too: as a call of its own it costs the
// model-only year some 7 %. The operations and their order are the same.
inline CollectorHeatBalance CollectorField::heatBalance(const CollectorWeather& weather,
                                                        const CollectorParameters& parameters) const {
    const double flow = collectorFlow_.output();
    const double inletTemperature = collectorInletTemperature_.output();
    const double outlet = outletTemperature();

    CollectorHeatBalance balance;
    if (flow > 0.0) {
        balance.meanTemperature = (outlet + inletTemperature) / meanOfTwo;
    } else {
        balance.meanTemperature = collectorTemperature_.output();
    }
    const double deltaT = balance.meanTemperature - weather.outdoorTemperature;
    balance.temperatureDifference = deltaT;

    if (weather.incidenceAngle > incidenceAngleCutoff) {
        balance.incidenceAngleModifier = 0.0;
    } else {
        balance.incidenceAngleModifier =
            1.0 - (1.0 / cosDegrees(weather.incidenceAngle) - 1.0) *
                      parameters.incidenceAngleCoefficient;
    }

    const double optical =
        (parameters.opticalEfficiency * balance.incidenceAngleModifier) *
            (weather.irradianceTotal - weather.irradianceDiffuse) +
        (parameters.opticalEfficiency * diffuseIrradianceFactor) * weather.irradianceDiffuse;
    const double loss =
        (parameters.lossCoefficient2 * deltaT + parameters.lossCoefficient1) * deltaT;
    const double extracted =
        ((flow * parameters.solarFluidHeatCapacity) * (outlet - inletTemperature)) /
        parameters.area;
    balance.absorbed = optical;
    balance.heatLoss = loss;
    balance.specificGain = (optical - loss) - extracted;
    balance.temperatureRate = balance.specificGain / parameters.heatCapacity;
    return balance;
}

}  // namespace tervalo
