#include "solar/CollectorField.h"

#include "core/DegreeCosine.h"
#include "core/Units.h"

namespace tervalo {

void CollectorField::initialize() {
    collectorTemperature_.state = initialCollectorTemperature;
    collectorInletTemperature_.held = initialCollectorInletTemperature;
    collectorFlow_.held = 0.0;
}

double CollectorField::outletTemperature() const {
    // With the fluid flowing the collector temperature is the mean of inlet and outlet.
    if (collectorFlow_.output() > 0.0) {
        return meanOfTwo * collectorTemperature_.output() - collectorInletTemperature_.output();
    }
    return collectorTemperature_.output();
}

CollectorHeatBalance CollectorField::heatBalance(const CollectorWeather& weather,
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

void CollectorField::update(double temperatureRate, double inletTemperature, double flow) {
    collectorTemperature_.update(temperatureRate);
    collectorInletTemperature_.update(inletTemperature);
    collectorFlow_.update(flow);
}

}  // namespace tervalo
