#include "weather/ClearSky.h"

#include <cmath>

namespace tervalo {

double clearSkyGlobalPerCosZenith(double cosZenith) {
    if (cosZenith <= 0.0) {
        return 0.0;
    }
    return haurwitzScale * std::exp(-haurwitzExtinction / cosZenith);
}

double clearSkyGlobal(double cosZenith) { return clearSkyGlobalPerCosZenith(cosZenith) * cosZenith; }

double cloudTransmittance(double cloudCover) {
    return 1.0 - overcastAttenuation * std::pow(cloudCover, cloudAttenuationExponent);
}

}  // namespace tervalo
