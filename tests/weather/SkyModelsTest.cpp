#include "weather/SkyModels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tervalo::weather {
namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double rounding = 1e-9;  // W/m2: the same sums in another order
constexpr double angleRounding = 1e-9;  // degrees: acos of a cosine formed from the angle
constexpr double extraterrestrial = 1400.0;
const SkyModel allModels[] = {SkyModel::isotropic, SkyModel::hdkr, SkyModel::perez};
std::string modelName(SkyModel m) { return std::string(skyModelName(m)); }

// The sky input for a sun at `zenith` and `azimuth` (degrees, east of north) and a plane.
SkyInput skyInput(double global, double diffuse, double zenith, double azimuth, const PlaneOrientation& plane) {
    const double z = zenith * pi / 180.0;
    const double a = azimuth * pi / 180.0;
    SkyInput in;
    in.globalHorizontal = global;
    in.diffuseHorizontal = diffuse;
    in.zenith = zenith;
    in.cosZenith = std::cos(z);
    in.cosIncidence = std::sin(z) * std::sin(a) * plane.normalEast + std::sin(z) * std::cos(a) * plane.normalNorth +
                      std::cos(z) * plane.normalUp;
    in.extraterrestrialNormal = extraterrestrial;
    in.albedo = 0.2;
    return in;
}

TEST(SkyModels, HorizontalPlaneReceivesTheHorizontalIrradiance) {
    struct Case {
        const char* name;
        double global, diffuse, zenith;
    };
    const Case cases[] = {
        {"clear", 850.0, 90.0, 30.0},
        {"overcast", 150.0, 150.0, 60.0},
        {"broken cloud", 500.0, 260.0, 45.0},
        {"low sun", 60.0, 40.0, 84.0},
    };
    const PlaneOrientation flat = planeOrientation(0.0, 0.0);
    for (SkyModel model : allModels) {
        for (const Case& c : cases) {
            const PlaneIrradiance p = transpose(model, skyInput(c.global, c.diffuse, c.zenith, 150.0, flat), flat);
            EXPECT_NEAR(p.total, c.global, rounding) << modelName(model) << ", " << c.name;
            EXPECT_NEAR(p.diffuse + p.circumsolar, c.diffuse, rounding) << modelName(model) << ", " << c.name;
            EXPECT_EQ(p.groundReflected, 0.0);
            EXPECT_NEAR(p.incidenceAngle, c.zenith, angleRounding) << modelName(model) << ", " << c.name;
        }
    }
}

TEST(SkyModels, IsotropicSumsOnAVerticalSouthWall) {
    // Sun due south 30 degrees high: cos i = cos 30, cos Z = sin 30.
    const PlaneOrientation wall = planeOrientation(90.0, 0.0);
    const SkyInput in = skyInput(600.0, 150.0, 60.0, 180.0, wall);
    const PlaneIrradiance p = transpose(SkyModel::isotropic, in, wall);
    const double beamNormal = 450.0 / std::cos(60.0 * pi / 180.0);
    EXPECT_NEAR(p.beamNormal, beamNormal, rounding);
    EXPECT_NEAR(p.beam, beamNormal * std::cos(30.0 * pi / 180.0), rounding);
    EXPECT_NEAR(p.skyDiffuse, 150.0 / 2.0, rounding);
    EXPECT_NEAR(p.groundReflected, 0.2 * 600.0 / 2.0, rounding);
    EXPECT_EQ(p.circumsolar, 0.0);
    EXPECT_NEAR(p.total, p.beam + 75.0 + 60.0, rounding);
    EXPECT_NEAR(p.incidenceAngle, 30.0, angleRounding);
}

TEST(SkyModels, NoBeamWithTheSunDownOrBehindThePlane) {
    const PlaneOrientation south = planeOrientation(40.0, 0.0);
    struct Case {
        const char* name;
        double zenith, azimuth;
    };
    const Case cases[] = {
        {"sun behind the plane", 70.0, 0.0},  // due north, 20 degrees high: 110 degrees from the normal
        {"sun below the horizon", 95.0, 180.0},
    };
    for (SkyModel model : allModels) {
        for (const Case& c : cases) {
            const PlaneIrradiance p = transpose(model, skyInput(300.0, 300.0 * 0.6, c.zenith, c.azimuth, south), south);
            EXPECT_EQ(p.beam, 0.0) << modelName(model) << ", " << c.name;
            EXPECT_EQ(p.circumsolar, 0.0) << modelName(model) << ", " << c.name;
            EXPECT_EQ(p.incidenceAngle, 90.0) << modelName(model) << ", " << c.name;
            EXPECT_NEAR(p.total, p.diffuse, rounding) << modelName(model) << ", " << c.name;
        }
    }
}

TEST(SkyModels, BeamNormalAboveTheExtraterrestrialIsDiffuse) {
    // 200 W/m2 of horizontal beam with the sun 2 degrees high would be 5700 W/m2 normal.
    const PlaneOrientation flat = planeOrientation(0.0, 0.0);
    const PlaneIrradiance p = transpose(SkyModel::isotropic, skyInput(250.0, 50.0, 88.0, 180.0, flat), flat);
    EXPECT_EQ(p.beamNormal, extraterrestrial);
    EXPECT_NEAR(p.total, 250.0, rounding);
}

TEST(SkyModels, AgreeWithTheIndependentTransposition) {
    // Expected values from hdkr_plane and perez_plane of scripts/check-weather.py,
    // a separate writing of the same published models, for E0n = 1400 W/m2,
    // albedo 0.2 and the beam normal (G - D) / cos Z.
    struct Case {
        const char* name;
        double global, diffuse, zenith, sunAzimuth, tilt, planeAzimuth;
        double hdkr, perez;  // W/m2
    };
    const Case cases[] = {
        {"clear noon, south 40", 820, 110, 35, 185, 40, 0, 1002.498379078947, 1009.074448212424},
        {"hazy morning, south-east 30", 450, 200, 62, 120, 30, -45, 701.715320475852, 705.947862706909},
        {"overcast, south 60", 180, 175, 55, 170, 60, 0, 152.612271443939, 149.134620032917},
        {"clear low sun, west vertical", 300, 60, 78, 260, 90, 90, 1378.095840665599, 1252.276471058741},
        {"thin cloud, steep south 75", 600, 300, 48, 190, 75, 10, 720.706440091426, 727.083912823953},
    };
    constexpr double printed = 1e-9;  // W/m2: the references are printed to 12 decimals
    for (const Case& c : cases) {
        const PlaneOrientation plane = planeOrientation(c.tilt, c.planeAzimuth);
        const SkyInput in = skyInput(c.global, c.diffuse, c.zenith, c.sunAzimuth, plane);
        EXPECT_NEAR(transpose(SkyModel::hdkr, in, plane).total, c.hdkr, printed) << c.name;
        EXPECT_NEAR(transpose(SkyModel::perez, in, plane).total, c.perez, printed) << c.name;
    }
}

TEST(SkyModels, NamesRoundTrip) {
    for (SkyModel m : allModels) {
        SkyModel parsed = SkyModel::isotropic;
        EXPECT_TRUE(parseSkyModel(skyModelName(m), parsed));
        EXPECT_EQ(parsed, m);
    }
    SkyModel unchanged = SkyModel::hdkr;
    EXPECT_FALSE(parseSkyModel("Perez", unchanged));
    EXPECT_EQ(unchanged, SkyModel::hdkr);
}

TEST(SkyModels, KastenYoungAirMass) {
    // The formula's values at the zenith, at 60 degrees and at the horizon,
    // worked by hand to four and three decimals: a slip in a constant shows.
    constexpr double fourDecimals = 1e-4, threeDecimals = 1e-3;
    EXPECT_NEAR(relativeAirMass(0.0), 0.9997, fourDecimals);
    EXPECT_NEAR(relativeAirMass(60.0), 1.9943, fourDecimals);
    EXPECT_NEAR(relativeAirMass(90.0), 37.920, threeDecimals);
}

}  // namespace
}  // namespace tervalo::weather
