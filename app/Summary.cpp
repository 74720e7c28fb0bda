/*
 * Turns the energy meters of a run into indicators and monthly figures, and writes them as text or
 * JSON. summarizeRun() builds the RunSummary from the final meters and the copies taken at month
 * ends, calling computeIndicators() for the whole run and again for each month; writeSummaryText()
 * and summaryToJson() then only format that result. A ratio that cannot be formed stays empty from
 * its calculation to the output, where it shows as n/a or null.
 */
#include "app/Summary.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "app/Calendar.h"

namespace tervalo::host {

namespace {

using calendar::calendarMonth;
using calendar::monthNames;
using calendar::stepsPerDay;
using calendar::stepsPerHour;

// In each of these six tables, positions 0 to 3 stand for types 1 to 4. The order must be the same
// in all of them, since one `type` index reads across several tables to print a row.
constexpr std::size_t tankDraw[] = {
    channelIndex(&ExternalOutputs::tankDrawEnergy1), channelIndex(&ExternalOutputs::tankDrawEnergy2),
    channelIndex(&ExternalOutputs::tankDrawEnergy3), channelIndex(&ExternalOutputs::tankDrawEnergy4),
    channelIndex(&ExternalOutputs::tankDrawEnergyTotal)};
constexpr std::size_t tankSolar[] = {
    channelIndex(&ExternalOutputs::tankSolarEnergy1), channelIndex(&ExternalOutputs::tankSolarEnergy2),
    channelIndex(&ExternalOutputs::tankSolarEnergy3), channelIndex(&ExternalOutputs::tankSolarEnergy4),
    channelIndex(&ExternalOutputs::tankSolarEnergyTotal)};
constexpr std::size_t tankBackup[] = {
    channelIndex(&ExternalOutputs::tankBackupEnergy1), channelIndex(&ExternalOutputs::tankBackupEnergy2),
    channelIndex(&ExternalOutputs::tankBackupEnergy3), channelIndex(&ExternalOutputs::tankBackupEnergy4),
    channelIndex(&ExternalOutputs::tankBackupEnergyTotal)};
constexpr std::size_t tankLoss[] = {
    channelIndex(&ExternalOutputs::tankLossEnergy1), channelIndex(&ExternalOutputs::tankLossEnergy2),
    channelIndex(&ExternalOutputs::tankLossEnergy3), channelIndex(&ExternalOutputs::tankLossEnergy4),
    channelIndex(&ExternalOutputs::tankLossEnergyTotal)};
constexpr std::size_t tapDelivered[] = {
    channelIndex(&ExternalOutputs::tapDeliveredEnergy1), channelIndex(&ExternalOutputs::tapDeliveredEnergy2),
    channelIndex(&ExternalOutputs::tapDeliveredEnergy3), channelIndex(&ExternalOutputs::tapDeliveredEnergy4),
    channelIndex(&ExternalOutputs::tapDeliveredEnergyTotal)};
constexpr std::size_t tapDemand[] = {
    channelIndex(&ExternalOutputs::tapDemandEnergy1), channelIndex(&ExternalOutputs::tapDemandEnergy2),
    channelIndex(&ExternalOutputs::tapDemandEnergy3), channelIndex(&ExternalOutputs::tapDemandEnergy4),
    channelIndex(&ExternalOutputs::tapDemandEnergyTotal)};
constexpr std::size_t allTypes = 4;  // position of the building total in the rows above
constexpr std::size_t collector = channelIndex(&ExternalOutputs::collectorEnergy);
constexpr std::size_t pipeLoss = channelIndex(&ExternalOutputs::pipeLossEnergy);
constexpr std::size_t irradiation = channelIndex(&ExternalOutputs::irradiationPerArea);

constexpr double percent = 100.0;

// Empty for a zero denominator, and also when the quotient is not finite, as when a huge value
// over a tiny one overflows or a NaN comes in.
std::optional<double> ratio(double numerator, double denominator) {
    if (denominator == 0.0) {
        return std::nullopt;
    }
    const double value = numerator / denominator;
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// `width` is a minimum, filled with spaces on the left: 12.34 with one decimal and width 9 gives
// five spaces and 12.3. A longer number pushes the columns after it to the right.
std::string fixed(double value, int decimals, int width) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%*.*f", width, decimals, value);
    return buffer;
}

// Shares are kept as fractions, so 0.4567 becomes 45.7 here. An empty share is right-aligned like
// a number, with six spaces before n/a at width 9; the test on `width` keeps the unsigned count
// from wrapping below zero.
std::string percentage(const std::optional<double>& share, int width) {
    if (!share) {
        return std::string(static_cast<std::size_t>(width > 3 ? width - 3 : 0), ' ') + "n/a";
    }
    return fixed(*share * percent, 1, width);
}

// `month` is an index from 0, while `year` counts from 1; a month of the second year gets ` y2`
// added.
std::string monthLabel(int year, int month) {
    std::string label(monthNames[static_cast<std::size_t>(month)]);
    if (year > 1) {
        label += " y" + std::to_string(year);
    }
    return label;
}

nlohmann::ordered_json optionalJson(const std::optional<double>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json energiesJson(const MeterArray& energies) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (std::size_t i = 0; i < meterCount; ++i) {
        // Relies on the first meterCount entries of outputChannelTable naming the meters in the
        // order of MeterArray.
        json[std::string(outputChannelTable[i].name)] = energies[i];
    }
    return json;
}

nlohmann::ordered_json indicatorsJson(const Indicators& indicators) {
    // Each inner pair starts with a string, which makes nlohmann::json build an object and not an
    // array of arrays. tankLosses is no quotient, so it needs no empty case.
    return {{"solarFraction", optionalJson(indicators.solarFraction)},
            {"tapComfort", optionalJson(indicators.tapComfort)},
            {"collectorYieldPerArea", optionalJson(indicators.collectorYieldPerArea)},
            {"collectorEfficiency", optionalJson(indicators.collectorEfficiency)},
            {"pipeLossShare", optionalJson(indicators.pipeLossShare)},
            {"tankLosses", indicators.tankLosses},
            {"tankLossShare", optionalJson(indicators.tankLossShare)}};
}

}  // namespace

// Serves a whole run as well as a single month. Solar 600 and backup 400 give a solar fraction of
// 600 / 1000 = 0.6.
Indicators computeIndicators(const MeterArray& energies, double collectorArea) {
    const double solar = energies[tankSolar[allTypes]];
    const double backup = energies[tankBackup[allTypes]];
    const double tankInput = solar + backup;
    Indicators indicators;
    indicators.solarFraction = ratio(solar, tankInput);
    indicators.tapComfort = ratio(energies[tapDelivered[allTypes]], energies[tapDemand[allTypes]]);
    indicators.collectorYieldPerArea = ratio(energies[collector], collectorArea);
    // Irradiation is per square metre and so is scaled by the area: 1200 kWh/m2 on 40 m2 is 48,000
    // kWh, and 19,200 kWh collected gives 0.4.
    indicators.collectorEfficiency =
        ratio(energies[collector], energies[irradiation] * collectorArea);
    indicators.pipeLossShare = ratio(energies[pipeLoss], energies[collector]);
    // The sign is turned here, so a meter at -50 kWh gives losses of 50. The tables and the JSON
    // energies show the meter with its own sign.
    indicators.tankLosses = -energies[tankLoss[allTypes]];
    indicators.tankLossShare = ratio(indicators.tankLosses, tankInput);
    return indicators;
}

// `totals` and `monthEnds` hold meters counted from the start of the run, so a month's energy is
// the difference between two readings. `monthEnds` must be in calendar order from the first month.
RunSummary summarizeRun(long stepCount, const MeterArray& totals,
                        const std::vector<MeterArray>& monthEnds, double collectorArea) {
    RunSummary summary;
    summary.stepCount = stepCount;
    summary.collectorArea = collectorArea;
    summary.totals = totals;
    summary.indicators = computeIndicators(totals, collectorArea);
    // A run that ends within or exactly with the first month gets no monthly rows; a single row
    // would only repeat the totals.
    if (stepCount <= calendarMonth(0).lastStep) {
        return summary;
    }
    MeterArray start{};
    for (long index = 0;; ++index) {
        const calendar::CalendarMonth month = calendarMonth(index);
        // With `>=`, a run that stops exactly at a month's end gets no empty row for the next
        // month.
        if (month.firstStep >= stepCount) {
            break;
        }
        const std::size_t position = static_cast<std::size_t>(index);
        // A month the run did not complete has no stored reading, so the final meters close it.
        const MeterArray& end = position < monthEnds.size() ? monthEnds[position] : totals;
        MonthSummary row;
        row.year = month.year;
        row.month = month.month;
        row.firstStep = month.firstStep;
        // lastStep is the count of steps done when the month ends. In a run of 50,000 steps,
        // February starts at 44,640 and gets 50,000 - 44,640 = 5,360 steps.
        row.stepCount = std::min(month.lastStep, stepCount) - month.firstStep;
        for (std::size_t i = 0; i < meterCount; ++i) {
            row.energies[i] = end[i] - start[i];
        }
        row.indicators = computeIndicators(row.energies, collectorArea);
        summary.months.push_back(row);
        start = end;
    }
    return summary;
}

void writeSummaryText(const RunSummary& summary, std::ostream& out) {
    const Indicators& in = summary.indicators;
    const MeterArray& e = summary.totals;
    // Leftover minutes are dropped: 1530 steps are 1 d with 90 steps over, shown as 1 h.
    const long days = summary.stepCount / stepsPerDay;
    const long hours = (summary.stepCount % stepsPerDay) / stepsPerHour;
    out << "Run of " << summary.stepCount << " steps of 60 s (" << days << " d " << hours
        << " h), collector area " << fixed(summary.collectorArea, 1, 0) << " m2\n\n";

    out << "Tanks, kWh         draw-off        solar       backup         loss\n";
    for (std::size_t type = 0; type <= allTypes; ++type) {
        out << (type < allTypes ? "  type " + std::to_string(type + 1) + "    " : "  all types ")
            << fixed(e[tankDraw[type]], 1, 13) << fixed(e[tankSolar[type]], 1, 13)
            << fixed(e[tankBackup[type]], 1, 13) << fixed(e[tankLoss[type]], 1, 13) << '\n';
    }
    out << "\nTaps, kWh         delivered     demanded\n";
    for (std::size_t type = 0; type <= allTypes; ++type) {
        out << (type < allTypes ? "  type " + std::to_string(type + 1) + "    " : "  all types ")
            << fixed(e[tapDelivered[type]], 1, 13) << fixed(e[tapDemand[type]], 1, 13) << '\n';
    }
    out << "\nCollector field  " << fixed(e[collector], 1, 13)
        << " kWh     heat carried away by the solar fluid\n"
        << "Pipe losses      " << fixed(e[pipeLoss], 1, 13)
        << " kWh     lost by the distribution network\n"
        << "Irradiation      " << fixed(e[irradiation], 1, 13)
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
        // resize() both pads and cuts, so the label always fills 10 characters and the columns
        // stay under their headings.
        label.resize(10, ' ');
        out << label << fixed(m[irradiation], 1, 13) << fixed(m[collector], 1, 12)
            << fixed(m[tankSolar[allTypes]], 1, 12) << fixed(m[tankBackup[allTypes]], 1, 12)
            << fixed(m[tankLoss[allTypes]], 1, 12) << fixed(m[pipeLoss], 1, 12)
            << fixed(m[tapDelivered[allTypes]], 1, 12) << fixed(m[tapDemand[allTypes]], 1, 12)
            << percentage(month.indicators.solarFraction, 11)
            << percentage(month.indicators.tapComfort, 9) << '\n';
    }
}

// Ratios go out as fractions, 0.6 where the text shows 60.0, and ordered_json keeps the keys in
// the order they are set here.
nlohmann::ordered_json summaryToJson(const RunSummary& summary) {
    nlohmann::ordered_json json;
    json["steps"] = summary.stepCount;
    json["stepSeconds"] = calendar::stepSeconds;
    json["collectorArea"] = summary.collectorArea;
    json["totals"] = energiesJson(summary.totals);
    json["indicators"] = indicatorsJson(summary.indicators);
    // Set even when there are no months, so that a short run gives an empty array and not a
    // missing key.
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

}  // namespace tervalo::host
