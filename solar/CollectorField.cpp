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

void CollectorField::update(double temperatureRate, double inletTemperature, double flow) {
    collectorTemperature_.update(temperatureRate);
    collectorInletTemperature_.update(inletTemperature);
    collectorFlow_.update(flow);
}

}  // namespace tervalo
