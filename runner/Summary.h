// The summary of a run, as data: the totals of the 33 meters, grouped as an engineer
// reads them, the indicators of the installation and, for a run longer than
// a month, the same month by month.
//
// Indicators, from the energies of the run (or the month):
//   solar fraction        = tank solar / (tank solar + tank backup)
//   tap comfort           = tap delivered / tap demanded
//   collector yield       = collector energy / collectorArea            [kWh/m2]
//   collector efficiency  = collector energy / (irradiation * collectorArea)
//   pipe loss share       = pipe losses / collector energy
//   tank losses           = -(tank loss meter), heat lost by all tanks  [kWh]
//   tank loss share       = tank losses / (tank solar + tank backup)
// where the tank and tap energies are the building totals. A ratio whose
// denominator is zero, or which is not finite, is not available.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/EnergyMeters.h"
#include "runner/Calendar.h"
#include "runner/EnergyAudit.h"
#include "runner/PlantFigures.h"
#include "weather/MinuteWeather.h"
#include "weather/WeatherSummary.h"

namespace tervalo::runner {

struct Indicators {
    std::optional<double> solarFraction;          // tank solar / (tank solar + backup), -
    std::optional<double> tapComfort;             // delivered / demanded tap energy, -
    std::optional<double> collectorYieldPerArea;  // collector energy per m2 of collector, kWh/m2
    std::optional<double> collectorEfficiency;    // collector energy / irradiation on the field, -
    std::optional<double> pipeLossShare;          // pipe losses / collector energy, -
    double tankLosses = 0.0;                      // heat lost by all tanks, kWh (positive)
    std::optional<double> tankLossShare;          // tank losses / (tank solar + backup), -
};

struct MonthSummary {
    int year = 1;           // 1 for the first year of the run
    int month = 0;          // 0 January to 11 December
    long firstStep = 0;     // steps of the run before the month
    long stepCount = 0;     // steps of the month within the run; the last month may be partial
    MeterArray energies{};  // energy of each channel within the month, kWh (irradiation kWh/m2)
    Indicators indicators;  // of the month's energies
};

// The weather file of a run, as its summary names it.
struct WeatherDescription {
    std::string file;                 // as the user named it
    std::string format;               // "EPW" or "TMY3"
    double latitude = 0.0;            // degrees north, the file's or the override
    double longitude = 0.0;           // degrees east
    double timeZone = 0.0;            // hours ahead of UTC of the file's clock
    double tilt = 0.0;                // of the collector plane, degrees from horizontal
    double azimuth = 0.0;             // of the plane, degrees from south, west positive
    std::string sky;                  // "isotropic", "hdkr" or "perez"
    std::string coldWater;            // "correlation", "ground 2.00 m" or "constant"
    weather::DroppedIrradiance dropped;  // hourly irradiance with the sun below the horizon
    weather::WeatherSummary summary;  // site, year, irradiation, mean temperatures, warnings
};

struct RunSummary {
    long stepCount = 0;                // steps of 60 s run
    double collectorArea = 0.0;        // collector area at the end of the run, m2
    MeterArray totals{};               // meters after the last step, kWh (irradiation kWh/m2)
    Indicators indicators;             // of the totals
    std::vector<MonthSummary> months;  // one per calendar month touched; empty within one month
    PlantFigures plant;                // comfort, stagnation and extreme temperatures, when observed
    std::optional<WeatherDescription> weather;  // the weather file of a run over one
    EnergyAudit audit;                 // the energy balances, when observed
};

Indicators computeIndicators(const MeterArray& energies, double collectorArea);

// `monthEnds` holds the meters at the end of every calendar month that the
// run completed, in order, in the calendar `months`; `totals` the meters
// after the last step.
RunSummary summarizeRun(long stepCount, const MeterArray& totals,
                        const std::vector<MeterArray>& monthEnds, double collectorArea,
                        const calendar::MonthCalendar& months = {});

}  // namespace tervalo::runner
