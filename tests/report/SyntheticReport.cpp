#include "SyntheticReport.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace tervalo::report::testing {

namespace {

constexpr double collectorArea = 40.0;  // m2
constexpr std::array<const char*, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<int, 12> monthDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Irradiation on the tilted collector plane, kWh/m2 per month.
constexpr std::array<double, 12> irradiation = {42.0, 66.0, 104.0, 128.0, 148.0, 152.0,
                                                163.0, 147.0, 112.0, 80.0, 47.0, 35.0};

// A repeatable sequence in [0, 1): the clouds.
struct Clouds {
    std::uint32_t state = 12345u;
    double next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 16777216.0;
    }
};

}  // namespace

ReportData syntheticYear() {
    ReportData data;
    data.title = "Solar hot-water plant: reference year";
    data.subtitle = "Reference weather year, 525 600 steps of 60 s";
    data.site = {{"Latitude", "47.4° N"}, {"Longitude", "8.5° E"}, {"Altitude", "556 m"}};
    data.weather = {{"Source", "Built-in reference year"}, {"Global horizontal", "1 120 kWh/m² a"},
                    {"Mean air temperature", "9.4 °C"}};
    data.building = {{"Dwellings", "24 in 4 types"}, {"Collector field", "40 m², 45° tilt, south"},
                     {"Tanks", "4 × 800 l"}};
    data.changedParameters = {{"collectorArea", 40.0, 20.0, "m2"},
                              {"tankVolume", 0.8, 0.5, "m3"},
                              {"backupSetpoint", 58.5, 55.0, "°C"}};
    PeriodEnergies total;
    total.label = "Run";
    total.tankSolar = total.tankBackup = total.drawOff = total.tankLosses = 0.0;
    total.pipeLosses = total.collectorEnergy = total.irradiation = 0.0;
    for (std::size_t m = 0; m < months.size(); ++m) {
        PeriodEnergies e;
        e.label = months[m];
        e.irradiation = irradiation[m];
        const double efficiency = 0.30 + 0.12 * std::sin(std::numbers::pi * (static_cast<double>(m) + 0.5) / 12.0);
        e.collectorEnergy = irradiation[m] * collectorArea * efficiency;
        e.pipeLosses = 0.08 * e.collectorEnergy + 20.0;
        e.tankSolar = e.collectorEnergy - e.pipeLosses;
        e.drawOff = 2300.0 + 350.0 * std::cos(2.0 * std::numbers::pi * static_cast<double>(m) / 12.0);
        e.tankLosses = 260.0 + 40.0 * std::sin(std::numbers::pi * static_cast<double>(m) / 11.0);
        e.tankBackup = std::max(0.0, e.drawOff + e.tankLosses - e.tankSolar);
        e.solarFraction = e.tankSolar / (e.tankSolar + e.tankBackup);
        e.collectorEfficiency = e.collectorEnergy / (e.irradiation * collectorArea);
        total.tankSolar += e.tankSolar;
        total.tankBackup += e.tankBackup;
        total.drawOff += e.drawOff;
        total.tankLosses += e.tankLosses;
        total.pipeLosses += e.pipeLosses;
        total.collectorEnergy += e.collectorEnergy;
        total.irradiation += e.irradiation;
        data.months.push_back(e);
    }
    total.solarFraction = total.tankSolar / (total.tankSolar + total.tankBackup);
    total.collectorEfficiency = total.collectorEnergy / (total.irradiation * collectorArea);
    data.total = total;

    // Collector power: a day arc that widens and rises towards midsummer,
    // cut by clouds on some days.
    Clouds clouds;
    data.firstDay = 1;
    for (int d = 0; d < 365; ++d) {
        const double season = std::cos(2.0 * std::numbers::pi * (d + 1 - 172) / 365.0);  // 1 at midsummer
        const double dayLength = 12.2 + 3.8 * season;                                  // h
        const double peak = 14.0 + 8.0 * season;                                        // kW
        const double sky = clouds.next() < 0.3 ? 0.15 + 0.3 * clouds.next() : 0.8 + 0.2 * clouds.next();
        std::array<double, hoursPerDay> day{};
        for (int h = 0; h < hoursPerDay; ++h) {
            const double fromSunrise = h + 0.5 - (12.5 - dayLength / 2.0);
            // The field starts to yield once it is warmer than the tanks.
            const double arc = std::sin(std::numbers::pi * fromSunrise / dayLength);
            day[h] = fromSunrise > 0.0 && fromSunrise < dayLength ? std::max(0.0, peak * sky * (arc - 0.25) / 0.75)
                                                                   : 0.0;
        }
        data.collectorPower.push_back(day);
    }

    // A week in July at 10-minute resolution.
    data.week.label = "15–21 July (most stagnation)";
    const std::array<const char*, 4> types = {"Tank top, type 1", "Tank top, type 2", "Tank top, type 3",
                                              "Tank top, type 4"};
    for (int t = 0; t < 4; ++t) {
        data.week.series.push_back({types[t], {}});
    }
    data.week.series.push_back({"Collector outlet", {}});
    constexpr int stepsPerDay = 144;
    for (int k = 0; k <= 7 * stepsPerDay; ++k) {
        const double day = 196.0 + static_cast<double>(k) / stepsPerDay;
        const double hour = std::fmod(day, 1.0) * 24.0;
        data.week.dayOfYear.push_back(day);
        const double sun = std::max(0.0, std::sin(std::numbers::pi * (hour - 5.0) / 15.0));
        const double sunnyDay = (k / stepsPerDay) % 3 == 2 ? 0.4 : 1.0;
        for (int t = 0; t < 4; ++t) {
            const double draw = std::exp(-std::pow((hour - 7.5) / 1.2, 2)) + std::exp(-std::pow((hour - 19.5) / 1.5, 2));
            data.week.series[t].values.push_back(52.0 + 4.0 * t + 14.0 * sun * sunnyDay - 4.0 * draw);
        }
        data.week.series[4].values.push_back(22.0 + 118.0 * sun * sunnyDay * (0.8 + 0.2 * std::sin(day)));
    }

    // Draw-off: a morning and an evening peak.
    data.drawOffProfile.series.push_back({"All dwellings", {}});
    for (int h = 0; h < hoursPerDay; ++h) {
        const double x = h + 0.5;
        data.drawOffProfile.series[0].values.push_back(
            0.6 + 7.5 * std::exp(-std::pow((x - 7.5) / 1.3, 2)) + 2.0 * std::exp(-std::pow((x - 12.5) / 1.2, 2)) +
            6.0 * std::exp(-std::pow((x - 19.5) / 1.8, 2)));
    }

    const std::array<const char*, 5> balances = {"Tank 1", "Tank 2", "Tank 3", "Tank 4", "Solar loop"};
    for (int period = 0; period < 2; ++period) {
        for (std::size_t b = 0; b < balances.size(); ++b) {
            AuditRow r;
            r.period = period == 0 ? "Run" : "Jan";
            r.balance = balances[b];
            r.inflows = (period == 0 ? 9800.0 : 720.0) * (1.0 + 0.1 * static_cast<double>(b));
            r.residual = r.inflows * (b == 4 && period == 1 ? 0.027 : 0.004 + 0.001 * static_cast<double>(b));
            r.storedChange = period == 0 ? 3.2 : -12.5;
            r.outflows = r.inflows - r.storedChange - r.residual;
            r.residualShare = r.residual / r.inflows;
            r.warning = r.residualShare > 0.02;
            data.audit.push_back(r);
        }
    }
    data.comfort.shortfallUnit = "K";
    data.comfort.types = {{"Type 1", 0.0, 0.0}, {"Type 2", 14.0, 2.4}, {"Type 3", 135.0, 6.8}, {"Type 4", 3.0, 0.7}};
    data.comfort.stagnationMinutes = 1260.0;
    data.comfort.highestCollectorTemperature = 142.7;
    data.comfort.highestTankTemperature = 87.3;
    data.footer = "tervalo 0.1.0";
    return data;
}

SweepReportData syntheticSweep() {
    SweepReportData data;
    data.title = "Sizing the collector field";
    data.subtitle = "Reference year, 6 runs";
    data.baseCase = {{"Tanks", "4 × 800 l"}, {"Weather", "Built-in reference year"}};
    SweepCurve area;
    area.parameter = "collectorArea";
    area.unit = "m2";
    SweepIndicator fraction{"Solar fraction", "%", {}, true};
    SweepIndicator yield{"Collector yield", "kWh/m2", {}, false};
    for (const double a : {10.0, 20.0, 30.0, 40.0, 60.0, 80.0}) {
        area.parameterValues.push_back(a);
        fraction.values.push_back(0.62 * (1.0 - std::exp(-a / 35.0)));
        yield.values.push_back(520.0 * std::exp(-a / 110.0));
    }
    area.indicators = {fraction, yield};
    data.curves.push_back(area);
    data.footer = "tervalo 0.1.0";
    return data;
}

}  // namespace tervalo::report::testing
