#include "cli/SummaryReport.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "core/Step.h"
#include "runner/Calendar.h"

namespace tervalo::cli {

namespace {

using runner::Indicators;
using runner::MonthSummary;
using runner::calendar::monthNames;
using runner::calendar::stepsPerDay;
using runner::calendar::stepsPerHour;

constexpr std::size_t allTypes = dwellingTypeCount;  // the type index that stands for the building total

// A tank meter of one dwelling type, or of all of them.
constexpr std::size_t tankMeter(std::size_t type, TankMeter meter) {
    return type < allTypes ? tankChannel(type, meter) : tankTotalChannel(meter);
}

// The tap meters of one dwelling type, or of all of them.
constexpr std::size_t tapDelivered(std::size_t type) {
    return type < allTypes ? tapDeliveredChannel(type) : Channel::tapDeliveredEnergyTotal;
}
constexpr std::size_t tapDemand(std::size_t type) {
    return type < allTypes ? tapDemandChannel(type) : Channel::tapDemandEnergyTotal;
}

constexpr double percent = 100.0;

std::string fixed(double value, int decimals, int width) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%*.*f", width, decimals, value);
    return buffer;
}

std::string percentage(const std::optional<double>& share, int width) {
    if (!share) {
        return std::string(static_cast<std::size_t>(width > 3 ? width - 3 : 0), ' ') + "n/a";
    }
    return fixed(*share * percent, 1, width);
}

std::string monthLabel(int year, int month) {
    std::string label(monthNames[static_cast<std::size_t>(month)]);
    if (year > 1) {
        label += " y" + std::to_string(year);
    }
    return label;
}

std::string temperature(double value, int width) {
    return std::isfinite(value) ? fixed(value, 1, width)
                                : std::string(static_cast<std::size_t>(width - 3), ' ') + "n/a";
}

void writePlantText(const runner::PlantFigures& plant, std::ostream& out) {
    out << "\nComfort            short of set  worst shortfall\n"
           "                          min                K\n";
    for (std::size_t type = 0; type < allTypes; ++type) {
        const runner::TapComfort& tap = plant.taps[type];
        out << "  type " << type + 1 << "    " << fixed(static_cast<double>(tap.discomfortMinutes), 0, 13)
            << fixed(tap.worstShortfall, 2, 17) << '\n';
    }
    out << "\nStagnation       " << fixed(static_cast<double>(plant.stagnationMinutes), 0, 13)
        << " min     collector outlet above 130 degC, pump stopped\n"
        << "Hottest collector" << temperature(plant.highestCollectorTemperature, 13)
        << " degC    collector outlet\n"
        << "Hottest tank     " << temperature(plant.highestTankTemperature, 13)
        << " degC    any node of any tank\n";
}

std::string periodLabel(const runner::PeriodAudit& period) {
    return period.month < 0 ? std::string("run") : monthLabel(period.year, period.month);
}

void writeAuditText(const runner::EnergyAudit& audit, std::ostream& out) {
    if (!audit.available) {
        return;
    }
    out << "\nEnergy balance   inflows     outflows  stored change     residual  residual\n"
           "                     kWh          kWh            kWh          kWh         %\n";
    for (const runner::BalanceRow& row : audit.run.balances) {
        std::string label = "  " + row.name;
        label.resize(12, ' ');
        out << label << fixed(row.inflows, 1, 12) << fixed(row.outflows, 1, 13)
            << fixed(row.storedChange, 1, 15) << fixed(row.residual, 1, 13)
            << percentage(std::isfinite(row.residualShare) ? std::optional<double>(row.residualShare)
                                                           : std::nullopt,
                          10)
            << '\n';
    }
    if (audit.months.size() > 1) {
        out << "\nResidual by month, %";
        for (const runner::BalanceRow& row : audit.run.balances) {
            std::string name = row.name;
            name.insert(0, std::string(name.size() < 11 ? 11 - name.size() : 0, ' '));
            out << name;
        }
        out << '\n';
        for (const runner::PeriodAudit& period : audit.months) {
            std::string label = "  " + periodLabel(period);
            label.resize(20, ' ');
            out << label;
            for (const runner::BalanceRow& row : period.balances) {
                out << percentage(std::isfinite(row.residualShare) ? std::optional<double>(row.residualShare)
                                                                   : std::nullopt,
                                  11);
            }
            out << '\n';
        }
    }
    for (const std::string& line : auditWarnings(audit)) {
        out << "  " << line << '\n';
    }
}

// "41.98 N, 87.92 W, UTC-6"
std::string place(const runner::WeatherDescription& w) {
    std::string text = fixed(std::fabs(w.latitude), 2, 0) + (w.latitude < 0.0 ? " S, " : " N, ") +
                       fixed(std::fabs(w.longitude), 2, 0) + (w.longitude < 0.0 ? " W" : " E");
    char zone[32];
    std::snprintf(zone, sizeof zone, ", UTC%+g", w.timeZone);
    return text + zone;
}

void writeWeatherText(const runner::WeatherDescription& w, std::ostream& out) {
    const weather::WeatherSummary& s = w.summary;
    out << "Weather  " << s.site << ", " << s.year << '\n'
        << "  file                 " << w.file << " (" << w.format << "), " << place(w) << '\n'
        << "  collector plane      tilt " << fixed(w.tilt, 1, 0) << ", azimuth " << fixed(w.azimuth, 1, 0)
        << " (degrees from south, west positive), " << w.sky << " sky\n"
        << "  horizontal           " << fixed(s.horizontalIrradiation, 1, 9) << " kWh/m2  global irradiation of the file\n"
        << "  in the plane         " << fixed(s.planeIrradiation, 1, 9) << " kWh/m2  irradiation in the collector plane\n"
        << "  air                  " << fixed(s.meanAirTemperature, 1, 9) << " degC    mean\n"
        << "  cold water           " << fixed(s.meanColdWaterTemperature, 1, 9) << " degC    mean, from "
        << w.coldWater << '\n';
    for (const std::string& warning : s.warnings) {
        out << "  warning: " << warning << '\n';
    }
    out << '\n';
}

}  // namespace

std::vector<std::string> auditWarnings(const runner::EnergyAudit& audit) {
    std::vector<std::string> lines;
    if (!audit.available) {
        return lines;
    }
    for (std::size_t b = 0; b < audit.run.balances.size(); ++b) {
        const runner::BalanceRow& row = audit.run.balances[b];
        std::string months;
        for (const runner::PeriodAudit& period : audit.months) {
            if (period.balances[b].warning) {
                months += (months.empty() ? "" : ", ") + periodLabel(period);
            }
        }
        if (!row.warning && months.empty()) {
            continue;
        }
        const std::string share = fixed(runner::auditWarningShare * percent, 0, 0) + " %";
        const std::string overRun = fixed(row.residual, 1, 0) + " kWh, " +
                                    fixed(row.residualShare * percent, 1, 0) + " % of its throughput over the run";
        std::string line;
        if (row.warning) {
            line = "warning: the energy balance of " + row.name + " does not close: residual " + overRun;
            if (!months.empty()) {
                line += "; above " + share + " in " + months;
            }
        } else {
            // A balance that closes over the run but not within some months
            // is the plant's own transport lag (a pump change reaches the
            // loop's pipes some steps apart), told as a note, not an alarm.
            line = "note: the energy balance of " + row.name + " closes over the run (residual " +
                   overRun + ") but leaves more than " + share + " unexplained in " + months +
                   "; see the energy-balance audit in the README";
        }
        lines.push_back(line);
    }
    return lines;
}

void writeSummaryText(const runner::RunSummary& summary, std::ostream& out) {
    const Indicators& in = summary.indicators;
    const MeterArray& e = summary.totals;
    const long days = summary.stepCount / stepsPerDay;
    const long hours = (summary.stepCount % stepsPerDay) / stepsPerHour;
    out << "Run of " << summary.stepCount << " steps of 60 s (" << days << " d " << hours
        << " h), collector area " << fixed(summary.collectorArea, 1, 0) << " m2\n\n";
    if (summary.weather) {
        writeWeatherText(*summary.weather, out);
    }

    out << "Tanks, kWh         draw-off        solar       backup         loss\n";
    for (std::size_t type = 0; type <= allTypes; ++type) {
        out << (type < allTypes ? "  type " + std::to_string(type + 1) + "    " : "  all types ")
            << fixed(e[tankMeter(type, TankMeter::draw)], 1, 13) << fixed(e[tankMeter(type, TankMeter::solar)], 1, 13)
            << fixed(e[tankMeter(type, TankMeter::backup)], 1, 13) << fixed(e[tankMeter(type, TankMeter::loss)], 1, 13) << '\n';
    }
    out << "\nTaps, kWh         delivered     demanded\n";
    for (std::size_t type = 0; type <= allTypes; ++type) {
        out << (type < allTypes ? "  type " + std::to_string(type + 1) + "    " : "  all types ")
            << fixed(e[tapDelivered(type)], 1, 13) << fixed(e[tapDemand(type)], 1, 13) << '\n';
    }
    out << "\nCollector field  " << fixed(e[Channel::collectorEnergy], 1, 13)
        << " kWh     heat carried away by the solar fluid\n"
        << "Pipe losses      " << fixed(e[Channel::pipeLossEnergy], 1, 13)
        << " kWh     lost by the distribution network\n"
        << "Irradiation      " << fixed(e[Channel::irradiationPerArea], 1, 13)
        << " kWh/m2  in the collector plane\n";

    out << "\nIndicators\n"
        << "  solar fraction       " << percentage(in.solarFraction, 9)
        << " %       tank solar / (tank solar + tank backup)\n"
        << "  tap comfort          " << percentage(in.tapComfort, 9)
        << " %       tap delivered / tap demanded\n"
        << "  collector yield      "
        << (in.collectorYieldPerArea ? fixed(*in.collectorYieldPerArea, 1, 9) : "      n/a")
        << " kWh/m2  collector energy / collector area\n"
        << "  collector efficiency " << percentage(in.collectorEfficiency, 9)
        << " %       collector energy / (irradiation x collector area)\n"
        << "  pipe losses          " << percentage(in.pipeLossShare, 9)
        << " %       pipe losses / collector energy\n"
        << "  tank losses          " << fixed(in.tankLosses, 1, 9)
        << " kWh     heat lost by all tanks\n"
        << "  tank loss share      " << percentage(in.tankLossShare, 9)
        << " %       tank losses / (tank solar + tank backup)\n";

    writePlantText(summary.plant, out);
    writeAuditText(summary.audit, out);

    if (summary.months.empty()) {
        return;
    }
    out << "\nBy month    irradiation   collector  tank solar      backup   tank loss   pipe loss"
           "   delivered    demanded  solar fr.  comfort\n"
           "                 kWh/m2         kWh         kWh         kWh         kWh         kWh"
           "         kWh         kWh          %        %\n";
    for (const MonthSummary& month : summary.months) {
        const MeterArray& m = month.energies;
        std::string label = "  " + monthLabel(month.year, month.month);
        label.resize(10, ' ');
        out << label << fixed(m[Channel::irradiationPerArea], 1, 13) << fixed(m[Channel::collectorEnergy], 1, 12)
            << fixed(m[tankTotalChannel(TankMeter::solar)], 1, 12) << fixed(m[tankTotalChannel(TankMeter::backup)], 1, 12)
            << fixed(m[tankTotalChannel(TankMeter::loss)], 1, 12) << fixed(m[Channel::pipeLossEnergy], 1, 12)
            << fixed(m[Channel::tapDeliveredEnergyTotal], 1, 12) << fixed(m[Channel::tapDemandEnergyTotal], 1, 12)
            << percentage(month.indicators.solarFraction, 11)
            << percentage(month.indicators.tapComfort, 9) << '\n';
    }
}

}  // namespace tervalo::cli
