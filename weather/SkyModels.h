// Irradiance on a tilted plane from the horizontal global G and diffuse D,
// for three models of the sky's diffuse radiance.
//
// Beam. The horizontal beam G - D comes from the sun's disc:
//   beam normal  Bn = min((G - D) / cos Z, E0n)            (0 with the sun down)
// where E0n is the extraterrestrial normal irradiance. Horizontal beam the cap
// removes (a sun grazing the horizon) is counted as isotropic diffuse, so a
// horizontal plane still receives G. On the plane, with i the angle of
// incidence and b the tilt:
//   beam = Bn max(cos i, 0)
//   ground = albedo G (1 - cos b) / 2
// Sky diffuse:
//   isotropic  D (1 + cos b) / 2
//   Hay-Davies-Klucher-Reindl (Reindl, Beckman and Duffie, Solar Energy 45,
//   1990; Duffie and Beckman, Solar Engineering of Thermal Processes, 2.16):
//     anisotropy index Ai = Bn / E0n, modulating factor f = sqrt((G - D) / G),
//     circumsolar = D Ai Rb,   Rb = max(cos i, 0) / max(cos Z, cos 85 deg)
//     rest        = D (1 - Ai) (1 + cos b) / 2 (1 + f sin^3(b / 2))
//   Perez 1990 (Perez, Ineichen, Seals, Michalsky and Stewart, "Modeling
//   daylight availability and irradiance components from direct and global
//   irradiance", Solar Energy 44(5), 271-289, 1990, all-sites composite
//   coefficients of its Table 6):
//     clearness    e = ((D + Bn) / D + k Z^3) / (1 + k Z^3),  k = 1.041, Z in radians
//     brightness   Delta = D m / E0n,  m the relative air mass (Kasten and Young 1989)
//     F1 = max(0, f11 + f12 Delta + f13 Z),  F2 = f21 + f22 Delta + f23 Z  (bin of e)
//     circumsolar = D F1 a / c,   a = max(cos i, 0),  c = max(cos Z, cos 85 deg)
//     rest        = max(0, D ((1 - F1) (1 + cos b) / 2 + F2 sin b))
// The circumsolar part arrives from the sun's direction: it counts with the
// beam, at the beam's angle of incidence. `diffuse` is all that is not beam
// (sky rest and ground); `total` is everything. With the sun down or behind
// the plane there is no beam and the incidence angle is 90 degrees.
#pragma once

#include <string_view>

namespace tervalo::weather {

enum class SkyModel { isotropic, hdkr, perez };

// The names a user gives: "isotropic", "hdkr", "perez".
std::string_view skyModelName(SkyModel model);
bool parseSkyModel(std::string_view name, SkyModel& model);  // false for another name

inline constexpr double defaultAlbedo = 0.2;  // grass, gravel and roofs

// The collector plane's orientation, once converted for every step.
struct PlaneOrientation {
    double tilt = 0.0;     // from horizontal, degrees
    double azimuth = 0.0;  // of the normal from south, positive towards west, degrees
    double normalEast = 0.0;   // outward unit normal: east component
    double normalNorth = 0.0;  //   north component
    double normalUp = 1.0;     //   up component, cos(tilt)
    double sinTilt = 0.0;
    double skyViewFactor = 1.0;     // (1 + cos tilt) / 2
    double groundViewFactor = 0.0;  // (1 - cos tilt) / 2
    double hdkrHorizonFactor = 0.0; // sin^3(tilt / 2)
};

PlaneOrientation planeOrientation(double tilt, double azimuth);

// What the sky models need to know about the sun and the horizontal irradiance at one instant.
struct SkyInput {
    double globalHorizontal = 0.0;   // W/m2
    double diffuseHorizontal = 0.0;  // W/m2
    double zenith = 90.0;            // apparent zenith of the sun, degrees
    double cosZenith = 0.0;          // its cosine, the up component of the sun's unit vector
    double cosIncidence = 0.0;       // cosine of the angle between sun and plane normal
    double extraterrestrialNormal = 1367.0;  // irradiance at the top of the atmosphere, W/m2
    double albedo = defaultAlbedo;   // ground reflectance
};

struct PlaneIrradiance {
    double beamNormal = 0.0;       // beam on a surface facing the sun, W/m2
    double beam = 0.0;             // beam on the plane, W/m2
    double circumsolar = 0.0;      // sky diffuse from around the sun's disc, W/m2
    double skyDiffuse = 0.0;       // the rest of the sky diffuse, W/m2
    double groundReflected = 0.0;  // W/m2
    double diffuse = 0.0;          // skyDiffuse plus groundReflected: all that is not beam, W/m2
    double total = 0.0;            // beam, circumsolar and diffuse, W/m2
    double incidenceAngle = 90.0;  // of the beam, degrees; 90 with the sun down or behind the plane
};

PlaneIrradiance transpose(SkyModel model, const SkyInput& input, const PlaneOrientation& plane);

// Relative optical air mass at an apparent zenith below 90 degrees (Kasten
// and Young, Applied Optics 28, 1989): 1 / (cos Z + 0.50572 (96.07995 - Z)^-1.6364).
double relativeAirMass(double zenith);

}  // namespace tervalo::weather
