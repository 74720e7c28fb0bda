#include "report/RunReport.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "model/ParameterTable.h"
#include "report/Format.h"
#include "runner/Calendar.h"
#include "runner/PlantFigures.h"
#include "runner/PlantState.h"

namespace tervalo::report {

namespace {

using runner::calendar::stepsPerDay;
using runner::calendar::stepsPerHour;

constexpr double noValue = std::numeric_limits<double>::quiet_NaN();

// "15 Jul" for day 196 of a 365-day year (1 for 1 January); past the year's
// end the days go round again.
std::string dateOfDay(long dayOfYear) {
    long day = (dayOfYear - 1) % 365 + 1;
    for (int month = 0; month < runner::calendar::monthsPerYear; ++month) {
        const int length = runner::calendar::daysInMonth[static_cast<std::size_t>(month)];
        if (day <= length) {
            return std::to_string(day) + " " + std::string(runner::calendar::monthNames[static_cast<std::size_t>(month)]);
        }
        day -= length;
    }
    return "day " + std::to_string(dayOfYear);
}

std::string degrees(double value, const char* positive, const char* negative) {
    return formatFixed(std::fabs(value), 2) + "° " + (value < 0.0 ? negative : positive);
}

std::string withUnit(double value, int decimals, const std::string& unit) {
    return formatFixed(value, decimals) + " " + unit;
}

double orUnknown(const std::optional<double>& value) { return value ? *value : unknown; }

PeriodEnergies periodEnergies(std::string label, const MeterArray& e, const runner::Indicators& indicators) {
    PeriodEnergies p;
    p.label = std::move(label);
    p.tankSolar = e[tankTotalChannel(TankMeter::solar)];
    p.tankBackup = e[tankTotalChannel(TankMeter::backup)];
    p.drawOff = -e[tankTotalChannel(TankMeter::draw)];
    p.tankLosses = -e[tankTotalChannel(TankMeter::loss)];
    p.pipeLosses = e[Channel::pipeLossEnergy];
    p.collectorEnergy = e[Channel::collectorEnergy];
    p.irradiation = e[Channel::irradiationPerArea];
    p.solarFraction = orUnknown(indicators.solarFraction);
    p.collectorEfficiency = orUnknown(indicators.collectorEfficiency);
    return p;
}

std::string monthLabel(int year, int month) {
    std::string label(runner::calendar::monthNames[static_cast<std::size_t>(month)]);
    return year > 1 ? label + " " + std::to_string(year) : label;
}

void addAuditRows(const runner::PeriodAudit& period, const std::string& label, std::vector<AuditRow>& rows) {
    for (const runner::BalanceRow& b : period.balances) {
        rows.push_back({.period = label,
                        .balance = b.name,
                        .inflows = b.inflows,
                        .outflows = b.outflows,
                        .storedChange = b.storedChange,
                        .residual = b.residual,
                        .residualShare = b.residualShare,
                        .warning = b.warning});
    }
}

std::string stepCountText(long steps) {
    const long days = steps / stepsPerDay;
    const long hours = (steps % stepsPerDay) / stepsPerHour;
    return std::to_string(steps) + " steps of 60 s (" + std::to_string(days) + " d " + std::to_string(hours) +
           " h)";
}

}  // namespace

void RunReportObserver::start(long) {
    collectorPower_.clear();
    stagnationByDay_.clear();
    samples_.clear();
    drawByHour_ = {};
    hoursSeen_ = {};
    hourStart_ = {};
    outletSeen_ = 0.0;
    outdoorSum_ = 0.0;
    coldWaterSum_ = 0.0;
    stepsDone_ = 0;
}

void RunReportObserver::observePlant(long stepsDone, const runner::PlantView& plant) {
    const runner::PlantSample sample = runner::samplePlantStates(plant);
    const auto keep = [&] {
        Sample s;
        for (int type = 0; type < dwellingTypeCount; ++type) {
            s.tankTops[type] = sample.dwellings[type].nodeTemperatures[tankNodeCount - 1];
        }
        s.collectorOutlet = sample.collectorOutletTemperature;
        samples_.push_back(s);
    };
    const double outletSeen = outletSeen_;
    outletSeen_ = sample.collectorOutletTemperature;
    stepsDone_ = stepsDone;
    if (stepsDone == 0) {
        keep();
        return;
    }
    outdoorSum_ += plant.inputs.outdoorTemperature;
    coldWaterSum_ += plant.inputs.coldWaterTemperature;

    const std::size_t day = static_cast<std::size_t>((stepsDone - 1) / stepsPerDay);
    if (stagnationByDay_.size() <= day) {
        stagnationByDay_.resize(day + 1, 0);
    }
    if (runner::isStagnating(outletSeen, sample.pumpCommand)) {
        ++stagnationByDay_[day];
    }
    if (stepsDone % weekSampleSteps == 0) {
        keep();
    }
    if (stepsDone % stepsPerHour == 0) {
        const MeterArray& meters = plant.state.energyMeters;
        const std::size_t hour = static_cast<std::size_t>(((stepsDone - 1) % stepsPerDay) / stepsPerHour);
        if (collectorPower_.size() <= day) {
            std::array<double, hoursPerDay> empty;
            empty.fill(noValue);
            collectorPower_.resize(day + 1, empty);
        }
        // kWh over one hour is the hour's mean power in kW.
        collectorPower_[day][hour] = meters[Channel::collectorEnergy] - hourStart_[Channel::collectorEnergy];
        const std::size_t draw = tankTotalChannel(TankMeter::draw);
        drawByHour_[hour] += -(meters[draw] - hourStart_[draw]);
        ++hoursSeen_[hour];
        hourStart_ = meters;
    }
}

WeekTemperatures RunReportObserver::week(long firstStep, long lastStep, std::string label) const {
    WeekTemperatures w;
    w.label = std::move(label);
    for (int type = 1; type <= dwellingTypeCount; ++type) {
        w.series.push_back({"Tank top, type " + std::to_string(type), {}});
    }
    w.series.push_back({"Collector outlet", {}});
    for (std::size_t i = 0; i < samples_.size(); ++i) {
        const long step = static_cast<long>(i) * weekSampleSteps;
        if (step < firstStep || step > lastStep) {
            continue;
        }
        w.dayOfYear.push_back(1.0 + static_cast<double>(step) / static_cast<double>(stepsPerDay));
        for (int type = 0; type < dwellingTypeCount; ++type) {
            w.series[static_cast<std::size_t>(type)].values.push_back(samples_[i].tankTops[type]);
        }
        w.series.back().values.push_back(samples_[i].collectorOutlet);
    }
    return w;
}

DailyProfile RunReportObserver::drawOffProfile() const {
    DailyProfile profile;
    // The types draw fixed shares of the building's draw-off, so their
    // curves would be scaled copies of this one.
    profile.series.push_back({"All dwellings", {}});
    for (std::size_t hour = 0; hour < hoursPerDay; ++hour) {
        profile.series[0].values.push_back(
            hoursSeen_[hour] > 0 ? drawByHour_[hour] / static_cast<double>(hoursSeen_[hour]) : noValue);
    }
    return profile;
}

double RunReportObserver::meanOutdoorTemperature() const {
    return stepsDone_ > 0 ? outdoorSum_ / static_cast<double>(stepsDone_) : noValue;
}

double RunReportObserver::meanColdWaterTemperature() const {
    return stepsDone_ > 0 ? coldWaterSum_ / static_cast<double>(stepsDone_) : noValue;
}

runner::Status chooseReportWeek(const RunReportObserver& observed, int requested, int& week, std::string& why) {
    const long days = (observed.stepsDone() + stepsPerDay - 1) / stepsPerDay;
    const int weeks = static_cast<int>(std::max(1L, (days + daysPerWeek - 1) / daysPerWeek));
    if (requested != 0) {
        if (requested < 1 || requested > weeks) {
            return runner::Status::badInput("--report-week " + std::to_string(requested) + ": the run has " +
                                            std::to_string(weeks) + (weeks == 1 ? " week" : " weeks") +
                                            ", numbered from 1");
        }
        week = requested;
        why = "week " + std::to_string(requested);
        return runner::Status::success();
    }
    const std::vector<long>& byDay = observed.stagnationByDay();
    long most = 0;
    week = 0;
    for (int w = 1; w <= weeks; ++w) {
        long minutes = 0;
        for (long d = (w - 1) * daysPerWeek; d < w * daysPerWeek && d < static_cast<long>(byDay.size()); ++d) {
            minutes += byDay[static_cast<std::size_t>(d)];
        }
        if (minutes > most) {
            most = minutes;
            week = w;
        }
    }
    if (week != 0) {
        why = "most stagnation, " + std::to_string(most) + " min";
    } else if (weeks >= midJulyWeek) {
        week = midJulyWeek;
        why = "mid-July";
    } else {
        week = 1;
        why = "first week";
    }
    return runner::Status::success();
}

ReportData buildRunReport(const runner::RunCase& run, const runner::RunSummary& summary,
                          const RunReportObserver& observed, int week, const std::string& why,
                          const std::string& footer) {
    ReportData data;
    const Parameters& p = run.parameters;

    // What the run went over.
    std::string source;
    if (summary.weather) {
        const runner::WeatherDescription& w = *summary.weather;
        source = "Weather file " + w.file;
        data.site = {{"Place", w.summary.site},
                     {"Latitude", degrees(w.latitude, "N", "S")},
                     {"Longitude", degrees(w.longitude, "E", "W")},
                     {"Collector tilt", formatFixed(w.tilt, 1) + "°"},
                     {"Collector azimuth", formatFixed(w.azimuth, 1) + "° from south, west positive"}};
        data.weather = {{"Source", w.file + " (" + w.format + "), " + w.summary.year},
                        {"Sky model", w.sky},
                        {"Cold water", w.coldWater}};
    } else if (!run.inputPath.empty()) {
        source = "Input file " + (run.inputPath == "-" ? std::string("on standard input") : run.inputPath);
        data.site = {{"Inputs", "as the input file gives them, in the collector plane"}};
        data.weather = {{"Source", source}};
    } else {
        source = "Built-in reference year";
        data.site = {{"Latitude", degrees(run.site.latitude, "N", "S")},
                     {"Longitude", degrees(run.site.longitude, "E", "W")},
                     {"Collector tilt", formatFixed(run.site.collectorTilt, 1) + "°"},
                     {"Collector azimuth", formatFixed(run.site.collectorAzimuth, 1) + "° from south, west positive"}};
        data.weather = {{"Source", source}};
    }
    data.weather.push_back({"Irradiation in the collector plane",
                            withUnit(summary.totals[Channel::irradiationPerArea], 1, "kWh/m²")});
    data.weather.push_back({"Mean outdoor air", withUnit(observed.meanOutdoorTemperature(), 1, "°C")});
    data.weather.push_back({"Mean cold water", withUnit(observed.meanColdWaterTemperature(), 1, "°C")});
    data.subtitle = source + ", " + stepCountText(summary.stepCount);

    std::string dwellings;
    std::string tanks;
    for (int type = 0; type < dwellingTypeCount; ++type) {
        const DwellingTypeFields& f = dwellingTypeFields[type];
        dwellings += (type == 0 ? "" : ", ") + formatFixed(p.*f.dwellingCount, 0);
        tanks += (type == 0 ? "" : ", ") + formatFixed(p.*f.tankVolume * 1000.0, 0);
    }
    data.building = {{"Dwellings, types 1-4", dwellings},
                     {"Tanks, types 1-4 [l]", tanks},
                     {"Collector field", withUnit(p.collectorArea, 1, "m²")},
                     {"Tap set temperature", withUnit(p.tapSetpointTemperature, 1, "°C")}};

    const Parameters defaults = defaultParameters();
    for (const ParameterInfo& row : parameterTable) {
        const double value = p.*row.field;
        const double defaultValue = defaults.*row.field;
        if (std::bit_cast<std::uint64_t>(value) != std::bit_cast<std::uint64_t>(defaultValue)) {
            data.changedParameters.push_back(
                {std::string(row.name), value, defaultValue, row.unit == "-" ? std::string() : std::string(row.unit)});
        }
    }

    for (const runner::MonthSummary& month : summary.months) {
        data.months.push_back(periodEnergies(monthLabel(month.year, month.month), month.energies, month.indicators));
    }
    data.total = periodEnergies("Run", summary.totals, summary.indicators);

    data.firstDay = 1;
    data.collectorPower = observed.collectorPower();

    const long firstStep = static_cast<long>(week - 1) * daysPerWeek * stepsPerDay;
    const long lastStep = std::min(firstStep + daysPerWeek * stepsPerDay, summary.stepCount);
    const long firstDay = firstStep / stepsPerDay + 1;
    const long lastDay = std::max(firstDay, (lastStep + stepsPerDay - 1) / stepsPerDay);
    data.week = observed.week(firstStep, lastStep,
                              dateOfDay(firstDay) + "–" + dateOfDay(lastDay) + " (" + why + ")");
    data.drawOffProfile = observed.drawOffProfile();

    if (summary.audit.available) {
        addAuditRows(summary.audit.run, "Run", data.audit);
        // The months whose balances need a look, so that the table stays short.
        for (const runner::PeriodAudit& month : summary.audit.months) {
            runner::PeriodAudit flagged = month;
            bool any = false;
            for (const runner::BalanceRow& b : month.balances) {
                any = any || b.warning;
            }
            if (any) {
                std::vector<AuditRow> rows;
                addAuditRows(flagged, monthLabel(month.year, month.month), rows);
                for (const AuditRow& r : rows) {
                    if (r.warning) {
                        data.audit.push_back(r);
                    }
                }
            }
        }
    }

    const runner::PlantFigures& plant = summary.plant;
    for (int type = 0; type < dwellingTypeCount; ++type) {
        data.comfort.types.push_back({"Type " + std::to_string(type + 1),
                                      static_cast<double>(plant.taps[type].discomfortMinutes),
                                      plant.taps[type].worstShortfall});
    }
    data.comfort.stagnationMinutes = static_cast<double>(plant.stagnationMinutes);
    data.comfort.highestCollectorTemperature = plant.highestCollectorTemperature;
    data.comfort.highestTankTemperature = plant.highestTankTemperature;
    data.footer = footer;
    return data;
}

}  // namespace tervalo::report
