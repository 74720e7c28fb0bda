#include "weather/Spa.h"

#include <cmath>
#include <cstddef>
#include <numbers>

namespace tervalo::weather {

namespace {

constexpr double radiansPerDegree = std::numbers::pi / 180.0;
constexpr double degreesPerRadian = 180.0 / std::numbers::pi;
constexpr double fullCircle = 360.0;           // degrees
constexpr double halfCircle = 180.0;           // degrees
constexpr double quarterCircle = 90.0;         // degrees
constexpr double secondsPerDay = 86400.0;      // s
constexpr double arcsecondsPerDegree = 3600.0;
constexpr double julianDayOfJ2000 = 2451545.0;  // 2000 January 1.5 TT
constexpr double daysPerJulianCentury = 36525.0;
constexpr double centuriesPerMillennium = 10.0;
constexpr double termScale = 1.0e8;             // the periodic tables are in 1e-8 rad (or AU)
constexpr double nutationScale = 36.0e6;        // the nutation table is in 0.0001 arcsec

// A term A cos(B + C JME) of the earth's periodic series (Table A4.2).
struct PeriodicTerm {
    double amplitude;  // A, 1e-8 rad or 1e-8 AU
    double phase;      // B, rad
    double frequency;  // C, rad per Julian millennium
};

// Earth heliocentric longitude L0..L5.
constexpr PeriodicTerm longitude0[] = {
    {175347046.0, 0.0, 0.0},
    {3341656.0, 4.6692568, 6283.07585},
    {34894.0, 4.6261, 12566.1517},
    {3497.0, 2.7441, 5753.3849},
    {3418.0, 2.8289, 3.5231},
    {3136.0, 3.6277, 77713.7715},
    {2676.0, 4.4181, 7860.4194},
    {2343.0, 6.1352, 3930.2097},
    {1324.0, 0.7425, 11506.7698},
    {1273.0, 2.0371, 529.691},
    {1199.0, 1.1096, 1577.3435},
    {990.0, 5.233, 5884.927},
    {902.0, 2.045, 26.298},
    {857.0, 3.508, 398.149},
    {780.0, 1.179, 5223.694},
    {753.0, 2.533, 5507.553},
    {505.0, 4.583, 18849.228},
    {492.0, 4.205, 775.523},
    {357.0, 2.92, 0.067},
    {317.0, 5.849, 11790.629},
    {284.0, 1.899, 796.298},
    {271.0, 0.315, 10977.079},
    {243.0, 0.345, 5486.778},
    {206.0, 4.806, 2544.314},
    {205.0, 1.869, 5573.143},
    {202.0, 2.458, 6069.777},
    {156.0, 0.833, 213.299},
    {132.0, 3.411, 2942.463},
    {126.0, 1.083, 20.775},
    {115.0, 0.645, 0.98},
    {103.0, 0.636, 4694.003},
    {102.0, 0.976, 15720.839},
    {102.0, 4.267, 7.114},
    {99.0, 6.21, 2146.17},
    {98.0, 0.68, 155.42},
    {86.0, 5.98, 161000.69},
    {85.0, 1.3, 6275.96},
    {85.0, 3.67, 71430.7},
    {80.0, 1.81, 17260.15},
    {79.0, 3.04, 12036.46},
    {75.0, 1.76, 5088.63},
    {74.0, 3.5, 3154.69},
    {74.0, 4.68, 801.82},
    {70.0, 0.83, 9437.76},
    {62.0, 3.98, 8827.39},
    {61.0, 1.82, 7084.9},
    {57.0, 2.78, 6286.6},
    {56.0, 4.39, 14143.5},
    {56.0, 3.47, 6279.55},
    {52.0, 0.19, 12139.55},
    {52.0, 1.33, 1748.02},
    {51.0, 0.28, 5856.48},
    {49.0, 0.49, 1194.45},
    {41.0, 5.37, 8429.24},
    {41.0, 2.4, 19651.05},
    {39.0, 6.17, 10447.39},
    {37.0, 6.04, 10213.29},
    {37.0, 2.57, 1059.38},
    {36.0, 1.71, 2352.87},
    {36.0, 1.78, 6812.77},
    {33.0, 0.59, 17789.85},
    {30.0, 0.44, 83996.85},
    {30.0, 2.74, 1349.87},
    {25.0, 3.16, 4690.48},
};
constexpr PeriodicTerm longitude1[] = {
    {628331966747.0, 0.0, 0.0},
    {206059.0, 2.678235, 6283.07585},
    {4303.0, 2.6351, 12566.1517},
    {425.0, 1.59, 3.523},
    {119.0, 5.796, 26.298},
    {109.0, 2.966, 1577.344},
    {93.0, 2.59, 18849.23},
    {72.0, 1.14, 529.69},
    {68.0, 1.87, 398.15},
    {67.0, 4.41, 5507.55},
    {59.0, 2.89, 5223.69},
    {56.0, 2.17, 155.42},
    {45.0, 0.4, 796.3},
    {36.0, 0.47, 775.52},
    {29.0, 2.65, 7.11},
    {21.0, 5.34, 0.98},
    {19.0, 1.85, 5486.78},
    {19.0, 4.97, 213.3},
    {17.0, 2.99, 6275.96},
    {16.0, 0.03, 2544.31},
    {16.0, 1.43, 2146.17},
    {15.0, 1.21, 10977.08},
    {12.0, 2.83, 1748.02},
    {12.0, 3.26, 5088.63},
    {12.0, 5.27, 1194.45},
    {12.0, 2.08, 4694.0},
    {11.0, 0.77, 553.57},
    {10.0, 1.3, 6286.6},
    {10.0, 4.24, 1349.87},
    {9.0, 2.7, 242.73},
    {9.0, 5.64, 951.72},
    {8.0, 5.3, 2352.87},
    {6.0, 2.65, 9437.76},
    {6.0, 4.67, 4690.48},
};
constexpr PeriodicTerm longitude2[] = {
    {52919.0, 0.0, 0.0},
    {8720.0, 1.0721, 6283.0758},
    {309.0, 0.867, 12566.152},
    {27.0, 0.05, 3.52},
    {16.0, 5.19, 26.3},
    {16.0, 3.68, 155.42},
    {10.0, 0.76, 18849.23},
    {9.0, 2.06, 77713.77},
    {7.0, 0.83, 775.52},
    {5.0, 4.66, 1577.34},
    {4.0, 1.03, 7.11},
    {4.0, 3.44, 5573.14},
    {3.0, 5.14, 796.3},
    {3.0, 6.05, 5507.55},
    {3.0, 1.19, 242.73},
    {3.0, 6.12, 529.69},
    {3.0, 0.31, 398.15},
    {3.0, 2.28, 553.57},
    {2.0, 4.38, 5223.69},
    {2.0, 3.75, 0.98},
};
constexpr PeriodicTerm longitude3[] = {
    {289.0, 5.844, 6283.076},
    {35.0, 0.0, 0.0},
    {17.0, 5.49, 12566.15},
    {3.0, 5.2, 155.42},
    {1.0, 4.72, 3.52},
    {1.0, 5.3, 18849.23},
    {1.0, 5.97, 242.73},
};
constexpr PeriodicTerm longitude4[] = {
    {114.0, 3.142, 0.0},
    {8.0, 4.13, 6283.08},
    {1.0, 3.84, 12566.15},
};
constexpr PeriodicTerm longitude5[] = {
    {1.0, 3.14, 0.0},
};

// Earth heliocentric latitude B0..B1.
constexpr PeriodicTerm latitude0[] = {
    {280.0, 3.199, 84334.662},
    {102.0, 5.422, 5507.553},
    {80.0, 3.88, 5223.69},
    {44.0, 3.7, 2352.87},
    {32.0, 4.0, 1577.34},
};
constexpr PeriodicTerm latitude1[] = {
    {9.0, 3.9, 5507.55},
    {6.0, 1.73, 5223.69},
};

// Earth radius vector R0..R4.
constexpr PeriodicTerm radius0[] = {
    {100013989.0, 0.0, 0.0},
    {1670700.0, 3.0984635, 6283.07585},
    {13956.0, 3.05525, 12566.1517},
    {3084.0, 5.1985, 77713.7715},
    {1628.0, 1.1739, 5753.3849},
    {1576.0, 2.8469, 7860.4194},
    {925.0, 5.453, 11506.77},
    {542.0, 4.564, 3930.21},
    {472.0, 3.661, 5884.927},
    {346.0, 0.964, 5507.553},
    {329.0, 5.9, 5223.694},
    {307.0, 0.299, 5573.143},
    {243.0, 4.273, 11790.629},
    {212.0, 5.847, 1577.344},
    {186.0, 5.022, 10977.079},
    {175.0, 3.012, 18849.228},
    {110.0, 5.055, 5486.778},
    {98.0, 0.89, 6069.78},
    {86.0, 5.69, 15720.84},
    {86.0, 1.27, 161000.69},
    {65.0, 0.27, 17260.15},
    {63.0, 0.92, 529.69},
    {57.0, 2.01, 83996.85},
    {56.0, 5.24, 71430.7},
    {49.0, 3.25, 2544.31},
    {47.0, 2.58, 775.52},
    {45.0, 5.54, 9437.76},
    {43.0, 6.01, 6275.96},
    {39.0, 5.36, 4694.0},
    {38.0, 2.39, 8827.39},
    {37.0, 0.83, 19651.05},
    {37.0, 4.9, 12139.55},
    {36.0, 1.67, 12036.46},
    {35.0, 1.84, 2942.46},
    {33.0, 0.24, 7084.9},
    {32.0, 0.18, 5088.63},
    {32.0, 1.78, 398.15},
    {28.0, 1.21, 6286.6},
    {28.0, 1.9, 6279.55},
    {26.0, 4.59, 10447.39},
};
constexpr PeriodicTerm radius1[] = {
    {103019.0, 1.10749, 6283.07585},
    {1721.0, 1.0644, 12566.1517},
    {702.0, 3.142, 0.0},
    {32.0, 1.02, 18849.23},
    {31.0, 2.84, 5507.55},
    {25.0, 1.32, 5223.69},
    {18.0, 1.42, 1577.34},
    {10.0, 5.91, 10977.08},
    {9.0, 1.42, 6275.96},
    {9.0, 0.27, 5486.78},
};
constexpr PeriodicTerm radius2[] = {
    {4359.0, 5.7846, 6283.0758},
    {124.0, 5.579, 12566.152},
    {12.0, 3.14, 0.0},
    {9.0, 3.63, 77713.77},
    {6.0, 1.87, 5573.14},
    {3.0, 5.47, 18849.23},
};
constexpr PeriodicTerm radius3[] = {
    {145.0, 4.273, 6283.076},
    {7.0, 3.92, 12566.15},
};
constexpr PeriodicTerm radius4[] = {
    {4.0, 2.56, 6283.08},
};

// One row of the nutation table (Table A4.3): the multiples Y of the five
// fundamental arguments, and the coefficients of dpsi (a + b JCE) and
// deps (c + d JCE), in 0.0001 arcsec.
struct NutationTerm {
    int y0, y1, y2, y3, y4;
    double a, b, c, d;
};

constexpr NutationTerm nutationTerms[] = {
    {0, 0, 0, 0, 1, -171996.0, -174.2, 92025.0, 8.9},
    {-2, 0, 0, 2, 2, -13187.0, -1.6, 5736.0, -3.1},
    {0, 0, 0, 2, 2, -2274.0, -0.2, 977.0, -0.5},
    {0, 0, 0, 0, 2, 2062.0, 0.2, -895.0, 0.5},
    {0, 1, 0, 0, 0, 1426.0, -3.4, 54.0, -0.1},
    {0, 0, 1, 0, 0, 712.0, 0.1, -7.0, 0.0},
    {-2, 1, 0, 2, 2, -517.0, 1.2, 224.0, -0.6},
    {0, 0, 0, 2, 1, -386.0, -0.4, 200.0, 0.0},
    {0, 0, 1, 2, 2, -301.0, 0.0, 129.0, -0.1},
    {-2, -1, 0, 2, 2, 217.0, -0.5, -95.0, 0.3},
    {-2, 0, 1, 0, 0, -158.0, 0.0, 0.0, 0.0},
    {-2, 0, 0, 2, 1, 129.0, 0.1, -70.0, 0.0},
    {0, 0, -1, 2, 2, 123.0, 0.0, -53.0, 0.0},
    {2, 0, 0, 0, 0, 63.0, 0.0, 0.0, 0.0},
    {0, 0, 1, 0, 1, 63.0, 0.1, -33.0, 0.0},
    {2, 0, -1, 2, 2, -59.0, 0.0, 26.0, 0.0},
    {0, 0, -1, 0, 1, -58.0, -0.1, 32.0, 0.0},
    {0, 0, 1, 2, 1, -51.0, 0.0, 27.0, 0.0},
    {-2, 0, 2, 0, 0, 48.0, 0.0, 0.0, 0.0},
    {0, 0, -2, 2, 1, 46.0, 0.0, -24.0, 0.0},
    {2, 0, 0, 2, 2, -38.0, 0.0, 16.0, 0.0},
    {0, 0, 2, 2, 2, -31.0, 0.0, 13.0, 0.0},
    {0, 0, 2, 0, 0, 29.0, 0.0, 0.0, 0.0},
    {-2, 0, 1, 2, 2, 29.0, 0.0, -12.0, 0.0},
    {0, 0, 0, 2, 0, 26.0, 0.0, 0.0, 0.0},
    {-2, 0, 0, 2, 0, -22.0, 0.0, 0.0, 0.0},
    {0, 0, -1, 2, 1, 21.0, 0.0, -10.0, 0.0},
    {0, 2, 0, 0, 0, 17.0, -0.1, 0.0, 0.0},
    {2, 0, -1, 0, 1, 16.0, 0.0, -8.0, 0.0},
    {-2, 2, 0, 2, 2, -16.0, 0.1, 7.0, 0.0},
    {0, 1, 0, 0, 1, -15.0, 0.0, 9.0, 0.0},
    {-2, 0, 1, 0, 1, -13.0, 0.0, 7.0, 0.0},
    {0, -1, 0, 0, 1, -12.0, 0.0, 6.0, 0.0},
    {0, 0, 2, -2, 0, 11.0, 0.0, 0.0, 0.0},
    {2, 0, -1, 2, 1, -10.0, 0.0, 5.0, 0.0},
    {2, 0, 1, 2, 2, -8.0, 0.0, 3.0, 0.0},
    {0, 1, 0, 2, 2, 7.0, 0.0, -3.0, 0.0},
    {-2, 1, 1, 0, 0, -7.0, 0.0, 0.0, 0.0},
    {0, -1, 0, 2, 2, -7.0, 0.0, 3.0, 0.0},
    {2, 0, 0, 2, 1, -7.0, 0.0, 3.0, 0.0},
    {2, 0, 1, 0, 0, 6.0, 0.0, 0.0, 0.0},
    {-2, 0, 2, 2, 2, 6.0, 0.0, -3.0, 0.0},
    {-2, 0, 1, 2, 1, 6.0, 0.0, -3.0, 0.0},
    {2, 0, -2, 0, 1, -6.0, 0.0, 3.0, 0.0},
    {2, 0, 0, 0, 1, -6.0, 0.0, 3.0, 0.0},
    {0, -1, 1, 0, 0, 5.0, 0.0, 0.0, 0.0},
    {-2, -1, 0, 2, 1, -5.0, 0.0, 3.0, 0.0},
    {-2, 0, 0, 0, 1, -5.0, 0.0, 3.0, 0.0},
    {0, 0, 2, 2, 1, -5.0, 0.0, 3.0, 0.0},
    {-2, 0, 2, 0, 1, 4.0, 0.0, 0.0, 0.0},
    {-2, 1, 0, 2, 1, 4.0, 0.0, 0.0, 0.0},
    {0, 0, 1, -2, 0, 4.0, 0.0, 0.0, 0.0},
    {-1, 0, 1, 0, 0, -4.0, 0.0, 0.0, 0.0},
    {-2, 1, 0, 0, 0, -4.0, 0.0, 0.0, 0.0},
    {1, 0, 0, 0, 0, -4.0, 0.0, 0.0, 0.0},
    {0, 0, 1, 2, 0, 3.0, 0.0, 0.0, 0.0},
    {0, 0, -2, 2, 2, -3.0, 0.0, 0.0, 0.0},
    {-1, -1, 1, 0, 0, -3.0, 0.0, 0.0, 0.0},
    {0, 1, 1, 0, 0, -3.0, 0.0, 0.0, 0.0},
    {0, -1, 1, 2, 2, -3.0, 0.0, 0.0, 0.0},
    {2, -1, -1, 2, 2, -3.0, 0.0, 0.0, 0.0},
    {0, 0, 3, 2, 2, -3.0, 0.0, 0.0, 0.0},
    {2, -1, 0, 2, 2, -3.0, 0.0, 0.0, 0.0},
};

// Mean obliquity of the ecliptic, arcsec, as a polynomial in U = JME / 10
// (equation 24, after Laskar): coefficients of U^0 .. U^10.
constexpr double meanObliquityPolynomial[] = {
    84381.448, -4680.93, -1.55, 1999.25, -51.38, -249.67, -39.05, 7.12, 27.87, 5.79, 2.45,
};

constexpr double aberrationConstant = 20.4898;            // arcsec at 1 AU
constexpr double equatorialParallaxAtOneAu = 8.794;       // arcsec
constexpr double earthPolarToEquatorialRatio = 0.99664719;  // b / a of the reference ellipsoid
constexpr double earthEquatorialRadius = 6378140.0;       // m
// Greenwich mean sidereal time (equation 28): degrees, degrees per day,
// and the century terms.
constexpr double siderealAtJ2000 = 280.46061837;
constexpr double siderealRate = 360.98564736629;
constexpr double siderealCenturySquared = 0.000387933;
constexpr double siderealCenturyCubedDivisor = 38710000.0;
// Refraction (equation 42): the reference pressure (mbar) and temperature
// (K) of the formula, its scale and its arguments.
constexpr double refractionPressure = 1010.0;
constexpr double refractionKelvinOffset = 273.0;
constexpr double refractionTemperature = 283.0;
constexpr double refractionScale = 1.02;
constexpr double refractionArcminutes = 60.0;
constexpr double refractionArgument = 10.3;
constexpr double refractionArgumentOffset = 5.11;
constexpr double sunRadius = 0.26667;         // apparent radius of the solar disc, degrees
constexpr double horizonRefraction = 0.5667;  // refraction at the horizon, degrees

double limitDegrees(double angle) {
    const double limited = std::fmod(angle, fullCircle);
    return limited < 0.0 ? limited + fullCircle : limited;
}

template <std::size_t count>
double sumTerms(const PeriodicTerm (&terms)[count], double jme) {
    double sum = 0.0;
    for (const PeriodicTerm& term : terms) {
        sum += term.amplitude * std::cos(term.phase + term.frequency * jme);
    }
    return sum;
}

// (X0 + X1 JME + X2 JME^2 + ...) / 1e8, the series of equations 9 to 11.
double polynomialInMillennia(const double* series, int count, double jme) {
    double value = 0.0;
    double power = 1.0;
    for (int i = 0; i < count; ++i) {
        value += series[i] * power;
        power *= jme;
    }
    return value / termScale;
}

// The five fundamental arguments of the moon and the sun (equations 15 to
// 19), degrees, for JCE Julian ephemeris centuries.
void fundamentalArguments(double jce, double x[5]) {
    const double jce2 = jce * jce;
    const double jce3 = jce2 * jce;
    x[0] = 297.85036 + 445267.111480 * jce - 0.0019142 * jce2 + jce3 / 189474.0;  // mean elongation of the moon
    x[1] = 357.52772 + 35999.050340 * jce - 0.0001603 * jce2 - jce3 / 300000.0;   // mean anomaly of the sun
    x[2] = 134.96298 + 477198.867398 * jce + 0.0086972 * jce2 + jce3 / 56250.0;   // mean anomaly of the moon
    x[3] = 93.27191 + 483202.017538 * jce - 0.0036825 * jce2 + jce3 / 327270.0;   // moon's argument of latitude
    x[4] = 125.04452 - 1934.136261 * jce + 0.0020708 * jce2 + jce3 / 450000.0;    // longitude of the moon's ascending node
}

}  // namespace

double julianDay(int year, int month, int day, double hours) {
    // January and February count as months 13 and 14 of the previous year.
    int y = year;
    int m = month;
    if (m < 3) {
        y -= 1;
        m += 12;
    }
    const double dayWithFraction = day + hours / 24.0;
    const int centuries = y / 100;
    const int gregorianCorrection = 2 - centuries + centuries / 4;
    return std::floor(365.25 * (y + 4716)) + std::floor(30.6001 * (m + 1)) + dayWithFraction +
           gregorianCorrection - 1524.5;
}

GeocentricSun geocentricSun(double julianDayUT, double deltaT) {
    GeocentricSun sun;
    sun.julianDay = julianDayUT;
    const double jde = julianDayUT + deltaT / secondsPerDay;
    const double jc = (julianDayUT - julianDayOfJ2000) / daysPerJulianCentury;
    const double jce = (jde - julianDayOfJ2000) / daysPerJulianCentury;
    const double jme = jce / centuriesPerMillennium;

    const double l[6] = {sumTerms(longitude0, jme), sumTerms(longitude1, jme),
                         sumTerms(longitude2, jme), sumTerms(longitude3, jme),
                         sumTerms(longitude4, jme), sumTerms(longitude5, jme)};
    const double b[2] = {sumTerms(latitude0, jme), sumTerms(latitude1, jme)};
    const double r[5] = {sumTerms(radius0, jme), sumTerms(radius1, jme), sumTerms(radius2, jme),
                         sumTerms(radius3, jme), sumTerms(radius4, jme)};
    sun.heliocentricLongitude = limitDegrees(polynomialInMillennia(l, 6, jme) * degreesPerRadian);
    sun.heliocentricLatitude = polynomialInMillennia(b, 2, jme) * degreesPerRadian;
    sun.radiusVector = polynomialInMillennia(r, 5, jme);

    // The sun seen from the earth lies opposite the earth seen from the sun.
    const double geocentricLongitude = limitDegrees(sun.heliocentricLongitude + halfCircle);
    const double geocentricLatitude = -sun.heliocentricLatitude;

    double x[5];
    fundamentalArguments(jce, x);
    double dpsi = 0.0;
    double deps = 0.0;
    for (const NutationTerm& term : nutationTerms) {
        const double argument = (x[0] * term.y0 + x[1] * term.y1 + x[2] * term.y2 +
                                 x[3] * term.y3 + x[4] * term.y4) *
                                radiansPerDegree;
        dpsi += (term.a + term.b * jce) * std::sin(argument);
        deps += (term.c + term.d * jce) * std::cos(argument);
    }
    sun.nutationLongitude = dpsi / nutationScale;
    sun.nutationObliquity = deps / nutationScale;

    const double u = jme / 10.0;
    double eps0 = 0.0;
    double power = 1.0;
    for (double coefficient : meanObliquityPolynomial) {
        eps0 += coefficient * power;
        power *= u;
    }
    sun.obliquity = eps0 / arcsecondsPerDegree + sun.nutationObliquity;

    const double aberration = -aberrationConstant / (arcsecondsPerDegree * sun.radiusVector);
    sun.apparentLongitude = geocentricLongitude + sun.nutationLongitude + aberration;

    const double meanSidereal = limitDegrees(
        siderealAtJ2000 + siderealRate * (julianDayUT - julianDayOfJ2000) +
        siderealCenturySquared * (jc * jc) - (jc * jc * jc) / siderealCenturyCubedDivisor);
    const double epsRad = sun.obliquity * radiansPerDegree;
    sun.siderealTime = meanSidereal + sun.nutationLongitude * std::cos(epsRad);

    const double lambdaRad = sun.apparentLongitude * radiansPerDegree;
    const double betaRad = geocentricLatitude * radiansPerDegree;
    sun.rightAscension = limitDegrees(
        std::atan2(std::sin(lambdaRad) * std::cos(epsRad) - std::tan(betaRad) * std::sin(epsRad),
                   std::cos(lambdaRad)) *
        degreesPerRadian);
    sun.declination = std::asin(std::sin(betaRad) * std::cos(epsRad) +
                                std::cos(betaRad) * std::sin(epsRad) * std::sin(lambdaRad)) *
                      degreesPerRadian;
    return sun;
}

TopocentricSun topocentricSun(const GeocentricSun& sun, const SpaObserver& observer) {
    TopocentricSun topo;
    const double h = limitDegrees(sun.siderealTime + observer.longitude - sun.rightAscension);
    const double hRad = h * radiansPerDegree;
    const double phi = observer.latitude * radiansPerDegree;
    const double delta = sun.declination * radiansPerDegree;

    // The observer's place relative to the earth's centre (equations 34 to 37).
    const double xi = (equatorialParallaxAtOneAu / (arcsecondsPerDegree * sun.radiusVector)) *
                      radiansPerDegree;
    const double u = std::atan(earthPolarToEquatorialRatio * std::tan(phi));
    const double heightRatio = observer.elevation / earthEquatorialRadius;
    const double x = std::cos(u) + heightRatio * std::cos(phi);
    const double y = earthPolarToEquatorialRatio * std::sin(u) + heightRatio * std::sin(phi);

    // Parallax in right ascension and the topocentric declination (38 to 40).
    const double denominator = std::cos(delta) - x * std::sin(xi) * std::cos(hRad);
    const double dAlpha = std::atan2(-x * std::sin(xi) * std::sin(hRad), denominator);
    const double deltaPrime =
        std::atan2((std::sin(delta) - y * std::sin(xi)) * std::cos(dAlpha), denominator);
    const double hPrime = hRad - dAlpha;

    const double e0 = std::asin(std::sin(phi) * std::sin(deltaPrime) +
                                std::cos(phi) * std::cos(deltaPrime) * std::cos(hPrime)) *
                      degreesPerRadian;
    double refraction = 0.0;
    if (e0 >= -(sunRadius + horizonRefraction)) {
        refraction = (observer.pressure / refractionPressure) *
                     (refractionTemperature / (refractionKelvinOffset + observer.temperature)) *
                     refractionScale /
                     (refractionArcminutes *
                      std::tan((e0 + refractionArgument / (e0 + refractionArgumentOffset)) *
                               radiansPerDegree));
    }
    const double elevation = e0 + refraction;

    const double gamma = std::atan2(std::sin(hPrime), std::cos(hPrime) * std::sin(phi) -
                                                          std::tan(deltaPrime) * std::cos(phi)) *
                         degreesPerRadian;
    topo.hourAngle = limitDegrees(hPrime * degreesPerRadian);
    topo.declination = deltaPrime * degreesPerRadian;
    topo.elevationNoRefraction = e0;
    topo.zenith = quarterCircle - elevation;
    topo.azimuth = limitDegrees(gamma + halfCircle);
    topo.radiusVector = sun.radiusVector;
    return topo;
}

TopocentricSun solarPosition(double julianDayUT, const SpaObserver& observer) {
    return topocentricSun(geocentricSun(julianDayUT, observer.deltaT), observer);
}

double incidenceAngle(const TopocentricSun& sun, double slope, double azimuthRotation) {
    const double zenith = sun.zenith * radiansPerDegree;
    const double omega = slope * radiansPerDegree;
    // The astronomers' azimuth, from south towards west, against the plane's.
    const double gamma = (sun.azimuth - halfCircle - azimuthRotation) * radiansPerDegree;
    const double cosine = std::cos(zenith) * std::cos(omega) +
                          std::sin(omega) * std::sin(zenith) * std::cos(gamma);
    return std::acos(cosine < -1.0 ? -1.0 : (cosine > 1.0 ? 1.0 : cosine)) * degreesPerRadian;
}

}  // namespace tervalo::weather
