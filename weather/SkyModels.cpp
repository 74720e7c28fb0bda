#include "weather/SkyModels.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tervalo::weather {

namespace {

constexpr double radiansPerDegree = std::numbers::pi / 180.0;
constexpr double degreesPerRadian = 180.0 / std::numbers::pi;
constexpr double half = 0.5;
constexpr double rightAngle = 90.0;
constexpr double cosineOf85Degrees = 0.08715574274765817;  // floor of cos Z in Rb and Perez's c

// Kasten and Young's air mass.
constexpr double airMassScale = 0.50572;
constexpr double airMassOffset = 96.07995;  // degrees
constexpr double airMassExponent = -1.6364;

// Perez 1990: the zenith term of the clearness, the upper bounds of the
// first seven clearness bins, and per bin f11 f12 f13 f21 f22 f23.
constexpr double perezKappa = 1.041;
constexpr double perezBinUpperBounds[7] = {1.065, 1.23, 1.5, 1.95, 2.8, 4.5, 6.2};
constexpr double perezCoefficients[8][6] = {
    {-0.0083117, 0.5877285, -0.0620636, -0.0596012, 0.0721249, -0.0220216},
    {0.1299457, 0.6825954, -0.1513752, -0.0189325, 0.0659650, -0.0288748},
    {0.3296958, 0.4868735, -0.2210958, 0.0554140, -0.0639588, -0.0260542},
    {0.5682053, 0.1874525, -0.2951290, 0.1088631, -0.1519229, -0.0139754},
    {0.8730280, -0.3920403, -0.3616149, 0.2255647, -0.4620442, 0.0012448},
    {1.1326077, -1.2367284, -0.4118494, 0.2877813, -0.8230357, 0.0558651},
    {1.0601591, -1.5999137, -0.3589221, 0.2642124, -1.1272340, 0.1310694},
    {0.6777470, -0.3272588, -0.2504286, 0.1561313, -1.3765031, 0.2506212},
};

int perezBin(double clearness) {
    int bin = 0;
    while (bin < 7 && clearness >= perezBinUpperBounds[bin]) {
        ++bin;
    }
    return bin;
}

}  // namespace

std::string_view skyModelName(SkyModel model) {
    switch (model) {
        case SkyModel::isotropic:
            return "isotropic";
        case SkyModel::hdkr:
            return "hdkr";
        case SkyModel::perez:
            return "perez";
    }
    return "perez";
}

bool parseSkyModel(std::string_view name, SkyModel& model) {
    for (SkyModel m : {SkyModel::isotropic, SkyModel::hdkr, SkyModel::perez}) {
        if (name == skyModelName(m)) {
            model = m;
            return true;
        }
    }
    return false;
}

PlaneOrientation planeOrientation(double tilt, double azimuth) {
    PlaneOrientation p;
    p.tilt = tilt;
    p.azimuth = azimuth;
    const double b = tilt * radiansPerDegree;
    const double g = azimuth * radiansPerDegree;
    p.sinTilt = std::sin(b);
    // An azimuth from south, west positive: a normal towards the west has a negative east component.
    p.normalEast = -(p.sinTilt * std::sin(g));
    p.normalNorth = -(p.sinTilt * std::cos(g));
    p.normalUp = std::cos(b);
    p.skyViewFactor = (1.0 + p.normalUp) * half;
    p.groundViewFactor = (1.0 - p.normalUp) * half;
    const double s = std::sin(b * half);
    p.hdkrHorizonFactor = s * s * s;
    return p;
}

double relativeAirMass(double zenith) {
    return 1.0 / (std::cos(zenith * radiansPerDegree) +
                  airMassScale * std::pow(airMassOffset - zenith, airMassExponent));
}

PlaneIrradiance transpose(SkyModel model, const SkyInput& in, const PlaneOrientation& plane) {
    PlaneIrradiance out;
    const double global = std::max(in.globalHorizontal, 0.0);
    double diffuse = std::clamp(in.diffuseHorizontal, 0.0, global);
    const bool sunUp = in.cosZenith > 0.0;
    if (sunUp) {
        out.beamNormal = std::min((global - diffuse) / in.cosZenith, in.extraterrestrialNormal);
    }
    // What the cap (or a sun below the horizon) takes from the horizontal beam is diffuse.
    diffuse = global - out.beamNormal * (sunUp ? in.cosZenith : 0.0);
    const double cosIncidenceFront = std::max(in.cosIncidence, 0.0);
    out.beam = out.beamNormal * cosIncidenceFront;
    out.groundReflected = (in.albedo * global) * plane.groundViewFactor;

    switch (model) {
        case SkyModel::isotropic:
            out.skyDiffuse = diffuse * plane.skyViewFactor;
            break;
        case SkyModel::hdkr: {
            if (!sunUp || global <= 0.0) {
                out.skyDiffuse = diffuse * plane.skyViewFactor;
                break;
            }
            const double anisotropy = out.beamNormal / in.extraterrestrialNormal;
            const double rb = cosIncidenceFront / std::max(in.cosZenith, cosineOf85Degrees);
            const double modulation = std::sqrt((global - diffuse) / global);
            out.circumsolar = (diffuse * anisotropy) * rb;
            out.skyDiffuse = diffuse * (1.0 - anisotropy) * plane.skyViewFactor *
                             (1.0 + modulation * plane.hdkrHorizonFactor);
            break;
        }
        case SkyModel::perez: {
            if (!sunUp || diffuse <= 0.0) {
                out.skyDiffuse = diffuse * plane.skyViewFactor;
                break;
            }
            const double z = in.zenith * radiansPerDegree;
            const double kz3 = perezKappa * (z * z * z);
            const double clearness = ((diffuse + out.beamNormal) / diffuse + kz3) / (1.0 + kz3);
            const double brightness = diffuse * relativeAirMass(in.zenith) / in.extraterrestrialNormal;
            const double* f = perezCoefficients[perezBin(clearness)];
            const double f1 = std::max(0.0, f[0] + f[1] * brightness + f[2] * z);
            const double f2 = f[3] + f[4] * brightness + f[5] * z;
            out.circumsolar = diffuse * f1 * (cosIncidenceFront / std::max(in.cosZenith, cosineOf85Degrees));
            out.skyDiffuse = std::max(0.0, diffuse * ((1.0 - f1) * plane.skyViewFactor + f2 * plane.sinTilt));
            break;
        }
    }
    out.diffuse = out.skyDiffuse + out.groundReflected;
    out.total = out.beam + out.circumsolar + out.diffuse;
    if (sunUp && in.cosIncidence > 0.0) {
        out.incidenceAngle = std::acos(std::min(in.cosIncidence, 1.0)) * degreesPerRadian;
    } else {
        out.incidenceAngle = rightAngle;
    }
    return out;
}

}  // namespace tervalo::weather
