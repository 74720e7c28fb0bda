#include "runner/SummaryJson.h"

#include <cmath>
#include <cstddef>

#include "core/Step.h"
#include "runner/Calendar.h"

namespace tervalo::runner {

namespace {

using calendar::monthNames;

constexpr std::size_t allTypes = dwellingTypeCount;  // dwelling types, each with its tap

nlohmann::ordered_json optionalJson(const std::optional<double>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json energiesJson(const MeterArray& energies) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (std::size_t i = 0; i < meterCount; ++i) {
        json[std::string(outputChannelTable[i].name)] = energies[i];
    }
    return json;
}

nlohmann::ordered_json indicatorsJson(const Indicators& indicators) {
    return {{"solarFraction", optionalJson(indicators.solarFraction)},
            {"tapComfort", optionalJson(indicators.tapComfort)},
            {"collectorYieldPerArea", optionalJson(indicators.collectorYieldPerArea)},
            {"collectorEfficiency", optionalJson(indicators.collectorEfficiency)},
            {"pipeLossShare", optionalJson(indicators.pipeLossShare)},
            {"tankLosses", indicators.tankLosses},
            {"tankLossShare", optionalJson(indicators.tankLossShare)}};
}

nlohmann::ordered_json finiteJson(double value) {
    return std::isfinite(value) ? nlohmann::ordered_json(value) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json plantJson(const PlantFigures& plant) {
    nlohmann::ordered_json taps = nlohmann::ordered_json::array();
    for (std::size_t type = 0; type < allTypes; ++type) {
        taps.push_back({{"type", type + 1},
                        {"discomfortMinutes", plant.taps[type].discomfortMinutes},
                        {"worstShortfall", plant.taps[type].worstShortfall}});
    }
    return {{"comfort", taps},
            {"stagnationMinutes", plant.stagnationMinutes},
            {"highestCollectorTemperature", finiteJson(plant.highestCollectorTemperature)},
            {"highestTankTemperature", finiteJson(plant.highestTankTemperature)},
            {"lowestTankTemperature", finiteJson(plant.lowestTankTemperature)}};
}

// "41.98 N, 87.92 W, UTC-6"
nlohmann::ordered_json weatherJson(const WeatherDescription& w) {
    const weather::WeatherSummary& s = w.summary;
    return {{"file", w.file},
            {"format", w.format},
            {"site", s.site},
            {"year", s.year},
            {"latitude", w.latitude},
            {"longitude", w.longitude},
            {"timeZone", w.timeZone},
            {"tilt", w.tilt},
            {"azimuth", w.azimuth},
            {"sky", w.sky},
            {"coldWater", w.coldWater},
            {"horizontalIrradiation", s.horizontalIrradiation},
            {"planeIrradiation", s.planeIrradiation},
            {"meanAirTemperature", s.meanAirTemperature},
            {"meanColdWaterTemperature", s.meanColdWaterTemperature},
            {"droppedHours", w.dropped.hours},
            {"droppedIrradiation", w.dropped.energy / 1000.0},
            {"warnings", s.warnings}};
}

}  // namespace

nlohmann::ordered_json balancesJson(const PeriodAudit& period) {
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (const BalanceRow& row : period.balances) {
        rows.push_back({{"balance", row.name},
                        {"inflows", row.inflows},
                        {"outflows", row.outflows},
                        {"storedChange", row.storedChange},
                        {"residual", row.residual},
                        {"throughput", row.throughput},
                        {"residualShare", finiteJson(row.residualShare)},
                        {"warning", row.warning}});
    }
    return rows;
}

nlohmann::ordered_json auditJson(const EnergyAudit& audit) {
    if (!audit.available) {
        return nullptr;
    }
    nlohmann::ordered_json months = nlohmann::ordered_json::array();
    for (const PeriodAudit& period : audit.months) {
        months.push_back({{"year", period.year},
                          {"month", monthNames[static_cast<std::size_t>(period.month)]},
                          {"balances", balancesJson(period)}});
    }
    return {{"warningShare", auditWarningShare},
            {"run", balancesJson(audit.run)},
            {"months", months}};
}

nlohmann::ordered_json summaryToJson(const RunSummary& summary) {
    nlohmann::ordered_json json;
    json["steps"] = summary.stepCount;
    json["stepSeconds"] = stepSeconds;
    json["collectorArea"] = summary.collectorArea;
    if (summary.weather) {
        json["weather"] = weatherJson(*summary.weather);
    }
    json["totals"] = energiesJson(summary.totals);
    json["indicators"] = indicatorsJson(summary.indicators);
    json["plant"] = plantJson(summary.plant);
    json["audit"] = auditJson(summary.audit);
    json["months"] = nlohmann::ordered_json::array();
    for (const MonthSummary& month : summary.months) {
        json["months"].push_back(
            {{"year", month.year},
             {"month", monthNames[static_cast<std::size_t>(month.month)]},
             {"firstStep", month.firstStep},
             {"steps", month.stepCount},
             {"energies", energiesJson(month.energies)},
             {"indicators", indicatorsJson(month.indicators)}});
    }
    return json;
}


std::string summaryJsonText(const RunSummary& summary) { return summaryToJson(summary).dump(2) + '\n'; }

}  // namespace tervalo::runner
