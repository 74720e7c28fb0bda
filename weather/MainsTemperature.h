// Temperature of the cold mains water entering the building.
//
// Correlation of Burch and Christensen ("Towards development of an algorithm
// for mains water temperature", ASES Solar 2007, NREL), in degrees Fahrenheit
// and days, from the annual mean air temperature Tavg and the spread of the
// monthly mean air temperatures dTmax (warmest minus coldest month):
//   ratio = 0.4 + 0.01 (Tavg - 44)
//   lag   = 35 - (Tavg - 44)                                        [days]
//   Tmains = Tavg + 6 + ratio dTmax / 2 sin(0.986 (day - 15 - lag) - 90)  [degF, argument in degrees]
// with `day` the day of the year (1 on 1 January). South of the equator the
// seasons, and the curve, are shifted by half a year.
//
// Alternatively the file's monthly ground temperatures at the depth nearest a
// water main's (2 m), interpolated between mid-months, or a constant.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "weather/WeatherFile.h"

namespace tervalo::weather {

enum class ColdWaterSource { correlation, ground, constant };

struct ColdWaterOption {
    ColdWaterSource source = ColdWaterSource::correlation;
    double constant = 10.0;  // degC, for ColdWaterSource::constant
};

// "correlation", "ground" or a temperature in degC ("12.5"); false for anything else.
bool parseColdWater(std::string_view text, ColdWaterOption& option);

// The inputs of the correlation.
struct MainsClimate {
    double annualMeanAir = 0.0;     // degC
    double monthlyMeanSpread = 0.0; // warmest minus coldest monthly mean, K
    bool southern = false;          // the site lies south of the equator
};

inline constexpr double mainsBurialDepth = 2.0;  // m, the ground depth taken for "ground"

// Mean and monthly spread of the air temperature of the file's records.
MainsClimate mainsClimate(const WeatherData& data, double latitude);

// The correlation's mains temperature (degC) on day `dayOfYear` (1 to 366, fractional allowed).
double mainsTemperature(const MainsClimate& climate, double dayOfYear);

// The ground temperature (degC) at day `dayOfYear` from twelve monthly means,
// taken at mid-month and interpolated linearly, cyclically over the year.
double groundTemperature(const std::array<double, 12>& monthly, double dayOfYear);

// The ground temperatures of the file nearest the burial depth; null when the file gives none.
const GroundTemperatures* groundAtMainsDepth(const WeatherData& data);

}  // namespace tervalo::weather
