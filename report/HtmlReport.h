// The report of a run, and of a sweep, as one self-contained page: inline
// CSS and inline SVG, nothing fetched, markup that also parses as XML.
//
// The writers take plain data. Energies are magnitudes in kWh (a loss or a
// draw-off is positive), shares are fractions (0.42 is shown as 42.0 %), and
// a value that is not known is NaN and shows as "n/a".
//
// Every number in the page's tables carries data-key, naming where it comes
// from ("month.3.tankSolar", "total.solarFraction", "audit.2.residual"), and
// data-value, the value written so that it reads back to the same double;
// the text shows it rounded. Every chart is an <svg> with a fixed id and
// data-points, the number of values it draws.
#pragma once

#include <array>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tervalo::report {

inline constexpr double unknown = std::numeric_limits<double>::quiet_NaN();

// The charts of a run's page.
inline constexpr std::string_view energyBalanceChartId = "chart-energy-balance";
inline constexpr std::string_view monthlyIndicatorsChartId = "chart-monthly-indicators";
inline constexpr std::string_view collectorPowerChartId = "chart-collector-power";
inline constexpr std::string_view weekTemperaturesChartId = "chart-week-temperatures";
inline constexpr std::string_view drawOffProfileChartId = "chart-draw-off-profile";

inline constexpr int hoursPerDay = 24;

// One line of a description: "Latitude" / "47.3° N".
struct Fact {
    std::string label;
    std::string value;
};

struct ParameterChange {
    std::string name;
    double value = unknown;         // in the run
    double defaultValue = unknown;  // without a setting
    std::string unit;               // "m2", "" for a pure number
};

// The energies of a month, or of the whole run.
struct PeriodEnergies {
    std::string label;                // "Jan", "Jan 2" in a second year, "Run"
    double tankSolar = unknown;       // solar heat into the tanks, kWh
    double tankBackup = unknown;      // backup heat into the tanks, kWh
    double drawOff = unknown;         // heat drawn from the tanks, kWh
    double tankLosses = unknown;      // heat lost by the tanks, kWh
    double pipeLosses = unknown;      // heat lost by the solar loop's pipes, kWh
    double collectorEnergy = unknown; // heat gained by the collector field, kWh
    double irradiation = unknown;     // on the collector plane, kWh/m2
    double solarFraction = unknown;       // tank solar / (tank solar + backup), -
    double collectorEfficiency = unknown; // collector energy / irradiation on the field, -
};

// A quantity against time, one value per entry of the owner's time axis.
struct TimeSeries {
    std::string name;            // legend text, "Tank top, type 1"
    std::vector<double> values;  // NaN is a gap
};

// The week of temperatures: tank tops and collector outlet.
struct WeekTemperatures {
    std::string label;               // "14–20 July (most stagnation)"
    std::vector<double> dayOfYear;   // time of each value, day of year with fraction (1.0 = 1 January, 00:00)
    std::vector<TimeSeries> series;  // °C: the tank tops, then the collector outlet (drawn warm)
};

// The draw-off over the hours of the day.
struct DailyProfile {
    std::string quantity = "Draw-off";  // axis text
    std::string unit = "kWh/h";
    std::vector<TimeSeries> series;     // 24 values each, hour 0 (00:00–01:00) first
};

// One energy balance over one period: inflows = outflows + change + residual.
struct AuditRow {
    std::string period;             // "Run", "Jan"
    std::string balance;            // "Tank 1", "Solar loop"
    double inflows = unknown;       // kWh
    double outflows = unknown;      // kWh
    double storedChange = unknown;  // change of the stored heat, kWh
    double residual = unknown;      // kWh
    double residualShare = unknown; // residual / throughput, -
    bool warning = false;           // the residual is larger than the balance allows
};

struct ComfortRow {
    std::string type;                  // "Type 1"
    double discomfortMinutes = unknown;// minutes the tap got less than its demand, min
    double worstShortfall = unknown;   // largest shortfall, in ComfortFigures::shortfallUnit
};

struct ComfortFigures {
    std::string shortfallUnit = "K";
    std::vector<ComfortRow> types;
    double stagnationMinutes = unknown;            // collector hot with the pump stopped, min
    double highestCollectorTemperature = unknown;  // °C
    double highestTankTemperature = unknown;       // °C
};

struct ReportData {
    std::string title = "Solar hot-water plant";
    std::string subtitle;                      // a line under the title: input, period
    std::vector<Fact> site;
    std::vector<Fact> weather;
    std::vector<Fact> building;
    std::vector<ParameterChange> changedParameters;
    std::vector<PeriodEnergies> months;        // 12 or fewer, in order
    PeriodEnergies total;                      // the run
    // Collector power by day and hour, kW: days[d][h] is the mean of hour h on
    // day firstDay + d (day of year, 1 for 1 January).
    int firstDay = 1;
    std::vector<std::array<double, hoursPerDay>> collectorPower;
    bool leapYear = false;                     // dates on the day-of-year axes count 29 February
    WeekTemperatures week;
    DailyProfile drawOffProfile;
    std::vector<AuditRow> audit;
    ComfortFigures comfort;
    std::string footer;                        // program and version
};

// Writes the page of one run.
void writeHtmlReport(const ReportData& data, std::ostream& out);

// One indicator over the values of one varied parameter.
struct SweepIndicator {
    std::string name;            // "Solar fraction"
    std::string unit;            // "%", "kWh"; for a fraction the shown unit, "%"
    std::vector<double> values;  // one per parameter value
    bool fraction = false;       // values are fractions, shown times 100
};

// The runs that vary one parameter, the others at the base case.
struct SweepCurve {
    std::string parameter;               // "collectorArea"
    std::string unit;                    // "m2"
    std::vector<double> parameterValues; // in run order
    std::vector<SweepIndicator> indicators;
};

struct SweepReportData {
    std::string title = "Parameter sweep";
    std::string subtitle;
    std::vector<Fact> baseCase;   // what the runs share
    std::vector<SweepCurve> curves;
    std::string footer;
};

// The id of the chart of curve `curve`, indicator `indicator`: "chart-sweep-0-1".
std::string sweepChartId(std::size_t curve, std::size_t indicator);

// Writes the page of a sweep: a small chart per varied parameter and
// indicator, and the table of values beside it.
void writeSweepReport(const SweepReportData& data, std::ostream& out);

}  // namespace tervalo::report
