// Irradiance of a cloudless sky and the share of it that clouds pass.
//
//   clear sky   G_clear = 1098 cos(z) exp(-0.057 / cos(z)) W/m2   (Haurwitz)
//   clouds      G = k_c G_clear,  k_c = 1 - 0.75 N^3.4   (Kasten and Czeplak)
// with z the sun's zenith angle and N the cloud cover, 0 to 1.
#pragma once

namespace tervalo {

inline constexpr double haurwitzScale = 1098.0;          // clear-sky global at the zenith before extinction, W/m2
inline constexpr double haurwitzExtinction = 0.057;      // optical depth of the clear atmosphere per air mass
inline constexpr double overcastAttenuation = 0.75;      // share of clear-sky global that full cover removes
inline constexpr double cloudAttenuationExponent = 3.4;  // steepness of the attenuation with cover

// Horizontal global irradiance of a cloudless sky, W/m2; 0 with the sun down.
double clearSkyGlobal(double cosZenith);

// The same divided by cos(zenith): the clear-sky global irradiance on a
// plane facing the sun if it were all beam, W/m2; 0 with the sun down.
double clearSkyGlobalPerCosZenith(double cosZenith);

// Share of the clear-sky global irradiance that passes a cloud cover of 0..1.
double cloudTransmittance(double cloudCover);

}  // namespace tervalo
