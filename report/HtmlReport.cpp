#include "report/HtmlReport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "report/Format.h"
#include "report/Svg.h"

namespace tervalo::report {

namespace {

// A restrained palette: solar heat warm, backup a slate blue, what leaves the
// tanks in muted tones; the dwelling types in four hues that stay apart.
constexpr std::string_view solarColour = "#e0912f";
constexpr std::string_view backupColour = "#5b7897";
constexpr std::string_view drawOffColour = "#7fa9a3";
constexpr std::string_view tankLossColour = "#c2b6a6";
constexpr std::string_view efficiencyColour = "#4a6d8c";
constexpr std::array<std::string_view, 4> typeColours = {"#2f5d8a", "#3f9a8c", "#8a6bae", "#b0616f"};
constexpr std::string_view collectorColour = "#e0912f";

constexpr int energyDecimals = 1;    // kWh
constexpr int shareDecimals = 1;     // %
constexpr int temperatureDecimals = 1;
constexpr int minuteDecimals = 0;
constexpr double percent = 100.0;

constexpr std::array<std::string_view, 12> monthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<int, 12> monthDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

constexpr std::string_view styleSheet = R"css(
:root { color-scheme: light; }
body { margin: 0; background: #f4f3ef; color: #222; font: 15px/1.5 system-ui, -apple-system, "Segoe UI", "DejaVu Sans", "Liberation Sans", Arial, sans-serif; }
main { max-width: 1010px; margin: 0 auto; padding: 36px 28px 40px; background: #fff; box-shadow: 0 0 0 1px #e6e4de; }
h1 { font-size: 26px; font-weight: 600; letter-spacing: -0.01em; margin: 0 0 4px; }
.subtitle { color: #666; margin: 0 0 8px; }
h2 { font-size: 18px; font-weight: 600; margin: 40px 0 14px; padding-bottom: 6px; border-bottom: 1px solid #e2e0da; }
h3 { font-size: 12px; font-weight: 600; text-transform: uppercase; letter-spacing: 0.07em; color: #777; margin: 0 0 6px; }
.headline { display: flex; flex-wrap: wrap; gap: 12px; margin: 22px 0 30px; }
.figure { flex: 1 1 200px; padding: 12px 16px; background: #f8f7f3; border-left: 3px solid #e0912f; }
.figure + .figure { border-left-color: #c9c4b8; }
.figure-label { font-size: 12.5px; color: #666; }
.figure-value { font-size: 24px; font-weight: 600; font-variant-numeric: tabular-nums; color: #1f1f1f; }
.figure-value .unit { font-size: 15px; }
.facts { display: flex; flex-wrap: wrap; gap: 20px 40px; }
.facts section { flex: 1 1 260px; }
dl { display: grid; grid-template-columns: max-content 1fr; gap: 2px 14px; margin: 0; font-size: 14px; }
dt { color: #666; }
dd { margin: 0; }
table.compact { width: auto; min-width: 58%; }
table { border-collapse: collapse; width: 100%; font-size: 13px; font-variant-numeric: tabular-nums; margin: 6px 0 8px; }
th { text-align: left; font-weight: 600; color: #444; border-bottom: 1px solid #cbc8bf; padding: 6px 7px; vertical-align: bottom; line-height: 1.3; }
td { padding: 4px 7px; border-bottom: 1px solid #efede8; }
.num { text-align: right; }
td.num { white-space: nowrap; }
.unit { color: #888; font-weight: 400; }
tr.total td { font-weight: 600; border-top: 1px solid #cbc8bf; }
tr.warning td { background: #fcf1de; }
.status-warning { color: #9a5200; font-weight: 600; }
.status-ok { color: #4d7a4d; }
.na { color: #999; }
.note { color: #666; font-size: 13.5px; margin: 4px 0 12px; }
figure { margin: 10px 0 26px; }
figcaption { font-size: 13px; color: #666; margin-top: 2px; }
svg.chart { display: block; max-width: 100%; height: auto; }
.small-multiples { display: flex; flex-wrap: wrap; gap: 8px 20px; }
.small-multiples figure { margin: 4px 0 12px; }
footer { margin-top: 44px; padding-top: 10px; border-top: 1px solid #e2e0da; color: #888; font-size: 12.5px; }
)css";

// The page being written.
class Page {
public:
    void raw(std::string_view text) { html_ += text; }
    void text(std::string_view text) { appendEscapedXml(html_, text); }
    void element(std::string_view tag, std::string_view content, std::string_view cssClass = {}) {
        html_ += '<';
        html_ += tag;
        if (!cssClass.empty()) {
            html_ += " class=\"";
            html_ += cssClass;
            html_ += '"';
        }
        html_ += '>';
        text(content);
        html_ += "</";
        html_ += tag;
        html_ += '>';
    }
    // A table cell with a number: `value` scaled by `scale` and rounded for
    // the eye, the value itself in data-value.
    void number(std::string_view key, double value, int decimals, double scale = 1.0) {
        const std::string shown = formatFixed(value * scale, decimals);
        html_ += "<td class=\"num";
        if (!std::isfinite(value)) {
            html_ += " na";
        }
        html_ += "\" data-key=\"";
        text(key);
        html_ += "\" data-value=\"" + roundTrip(value) + "\">" + shown + "</td>";
    }
    void header(std::string_view label, std::string_view unit, bool numeric = true) {
        html_ += numeric ? "<th class=\"num\">" : "<th>";
        text(label);
        if (!unit.empty()) {
            html_ += " <span class=\"unit\">[";
            text(unit);
            html_ += "]</span>";
        }
        html_ += "</th>";
    }
    void figure(const std::string& svg, std::string_view caption = {}) {
        html_ += "<figure>" + svg;
        if (!caption.empty()) {
            element("figcaption", caption);
        }
        html_ += "</figure>";
    }
    void open(std::string_view title) {
        html_ += "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n"
                 "<meta charset=\"utf-8\"/>\n"
                 "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n<title>";
        text(title);
        html_ += "</title>\n<style>";
        html_ += styleSheet;
        html_ += "</style>\n</head>\n<body>\n<main>\n";
    }
    void close(std::string_view footer) {
        if (!footer.empty()) {
            element("footer", footer);
        }
        html_ += "\n</main>\n</body>\n</html>\n";
    }
    const std::string& html() const { return html_; }

private:
    std::string html_;
};

void writeFacts(Page& page, std::string_view heading, const std::vector<Fact>& facts) {
    if (facts.empty()) {
        return;
    }
    page.raw("<section>");
    page.element("h3", heading);
    page.raw("<dl>");
    for (const Fact& fact : facts) {
        page.element("dt", fact.label);
        page.element("dd", fact.value);
    }
    page.raw("</dl></section>");
}

void writeParameters(Page& page, const std::vector<ParameterChange>& parameters) {
    page.element("h2", "Parameters that differ from the defaults");
    if (parameters.empty()) {
        page.element("p", "Every parameter has its default value.", "note");
        return;
    }
    page.raw("<table class=\"parameters compact\"><thead><tr>");
    page.header("Parameter", {}, false);
    page.header("Value", {});
    page.header("Default", {});
    page.header("Unit", {}, false);
    page.raw("</tr></thead><tbody>");
    for (const ParameterChange& p : parameters) {
        page.raw("<tr>");
        page.element("td", p.name);
        // Parameters show all their digits: they were typed by hand.
        const auto exact = [&](std::string_view key, double value) {
            page.raw("<td class=\"num\" data-key=\"");
            page.text("parameter." + p.name + "." + std::string(key));
            page.raw("\" data-value=\"" + roundTrip(value) + "\">");
            page.raw(std::isfinite(value) ? roundTrip(value) : std::string(notAvailableText));
            page.raw("</td>");
        };
        exact("value", p.value);
        exact("default", p.defaultValue);
        page.element("td", p.unit);
        page.raw("</tr>");
    }
    page.raw("</tbody></table>");
}

std::vector<std::string> monthLabels(const std::vector<PeriodEnergies>& months) {
    std::vector<std::string> labels;
    for (const PeriodEnergies& m : months) {
        labels.push_back(m.label);
    }
    return labels;
}

Series series(std::string name, std::string_view colour, std::vector<double> values) {
    Series s;
    s.name = std::move(name);
    s.colour = std::string(colour);
    s.values = std::move(values);
    return s;
}

std::vector<double> column(const std::vector<PeriodEnergies>& months, double PeriodEnergies::*field,
                           double scale = 1.0) {
    std::vector<double> values;
    for (const PeriodEnergies& m : months) {
        values.push_back(m.*field * scale);
    }
    return values;
}

void writeEnergies(Page& page, const ReportData& data) {
    page.element("h2", "Energy balance of the tanks");
    BarChart chart;
    chart.frame = {std::string(energyBalanceChartId), "Monthly heat into and out of the tanks", 954.0, 340.0};
    chart.categories = monthLabels(data.months);
    chart.up.push_back(series("Solar", solarColour, column(data.months, &PeriodEnergies::tankSolar)));
    chart.up.push_back(series("Backup", backupColour, column(data.months, &PeriodEnergies::tankBackup)));
    chart.down.push_back(series("Draw-off", drawOffColour, column(data.months, &PeriodEnergies::drawOff)));
    chart.down.push_back(series("Tank losses", tankLossColour, column(data.months, &PeriodEnergies::tankLosses)));
    chart.y.label = "Energy [kWh]";
    chart.unit = "kWh";
    page.figure(renderBarChart(chart), "Heat into the tanks above zero, heat drawn off and lost below zero.");

    page.raw("<table class=\"energies\"><thead><tr>");
    page.header("Period", {}, false);
    page.header("Solar", "kWh");
    page.header("Backup", "kWh");
    page.header("Draw-off", "kWh");
    page.header("Tank losses", "kWh");
    page.header("Pipe losses", "kWh");
    page.header("Collector", "kWh");
    page.header("Irradiation", "kWh/m²");
    page.header("Solar fraction", "%");
    page.header("Collector efficiency", "%");
    page.raw("</tr></thead><tbody>");
    const auto row = [&](const PeriodEnergies& e, const std::string& prefix, std::string_view cssClass) {
        page.raw(cssClass.empty() ? "<tr>" : "<tr class=\"" + std::string(cssClass) + "\">");
        page.element("td", e.label.empty() && cssClass == "total" ? "Run" : e.label);
        page.number(prefix + "tankSolar", e.tankSolar, energyDecimals);
        page.number(prefix + "tankBackup", e.tankBackup, energyDecimals);
        page.number(prefix + "drawOff", e.drawOff, energyDecimals);
        page.number(prefix + "tankLosses", e.tankLosses, energyDecimals);
        page.number(prefix + "pipeLosses", e.pipeLosses, energyDecimals);
        page.number(prefix + "collectorEnergy", e.collectorEnergy, energyDecimals);
        page.number(prefix + "irradiation", e.irradiation, energyDecimals);
        page.number(prefix + "solarFraction", e.solarFraction, shareDecimals, percent);
        page.number(prefix + "collectorEfficiency", e.collectorEfficiency, shareDecimals, percent);
        page.raw("</tr>");
    };
    for (std::size_t i = 0; i < data.months.size(); ++i) {
        row(data.months[i], "month." + std::to_string(i) + ".", {});
    }
    row(data.total, "total.", "total");
    page.raw("</tbody></table>");

    page.element("h2", "Solar fraction and collector efficiency");
    LineChart indicators;
    indicators.frame = {std::string(monthlyIndicatorsChartId), "Monthly solar fraction and collector efficiency",
                        954.0, 300.0};
    indicators.categories = monthLabels(data.months);
    indicators.series.push_back(
        series("Solar fraction", solarColour, column(data.months, &PeriodEnergies::solarFraction, percent)));
    indicators.series.push_back(series("Collector efficiency", efficiencyColour,
                                       column(data.months, &PeriodEnergies::collectorEfficiency, percent)));
    indicators.y.label = "Share [%]";
    indicators.y.includeZero = true;
    indicators.markers = true;
    page.figure(renderLineChart(indicators));
}

// Ticks at the first of each month, for an axis in days of the year.
std::vector<Mark> monthStarts(bool leapYear) {
    std::vector<Mark> marks;
    double day = 1.0;
    for (std::size_t m = 0; m < monthNames.size(); ++m) {
        marks.push_back({day, std::string(monthNames[m])});
        day += monthDays[m] + (leapYear && m == 1 ? 1 : 0);
    }
    return marks;
}

// "15 Jul" for day of year 196.
std::string dateOfDay(int dayOfYear, bool leapYear) {
    int day = dayOfYear;
    for (std::size_t m = 0; m < monthNames.size(); ++m) {
        const int length = monthDays[m] + (leapYear && m == 1 ? 1 : 0);
        if (day >= 1 && day <= length) {
            return std::to_string(day) + " " + std::string(monthNames[m]);
        }
        day -= length;
    }
    return "day " + std::to_string(dayOfYear);
}

void writeCollectorPower(Page& page, const ReportData& data) {
    page.element("h2", "Collector power through the year");
    HeatMap map;
    map.frame = {std::string(collectorPowerChartId), "Collector power by day of year and hour of day", 954.0, 360.0};
    for (const auto& day : data.collectorPower) {
        map.columns.emplace_back(day.begin(), day.end());
    }
    map.xStart = data.firstDay;
    map.xAxis.label = "Day of year";
    map.xAxis.marks = monthStarts(data.leapYear);
    map.yStart = 0.0;
    map.yAxis.label = "Hour of day [h]";
    for (int h = 0; h <= hoursPerDay; h += 6) {
        map.yAxis.marks.push_back({static_cast<double>(h), std::to_string(h)});
    }
    map.valueLabel = "Collector power [kW]";
    page.figure(renderHeatMap(map), "Hourly mean heat gained by the collector field; grey where no value was recorded.");
}

void writeWeek(Page& page, const ReportData& data) {
    page.element("h2", "A week of temperatures");
    LineChart chart;
    chart.frame = {std::string(weekTemperaturesChartId),
                   data.week.label.empty() ? "Tank-top and collector temperatures"
                                           : "Tank-top and collector temperatures, " + data.week.label,
                   954.0, 340.0};
    chart.x = data.week.dayOfYear;
    // A tick at each midnight, named by its date, when the days are few
    // enough to name; day-of-year numbers otherwise.
    constexpr double mostDaysNamed = 21.0;
    double first = std::numeric_limits<double>::infinity();
    double last = -first;
    for (const double day : chart.x) {
        if (std::isfinite(day)) {
            first = std::min(first, day);
            last = std::max(last, day);
        }
    }
    if (last >= first && last - first <= mostDaysNamed) {
        chart.xAxis.low = first;
        chart.xAxis.high = last;
        for (double day = std::ceil(first); day <= last; day += 1.0) {
            chart.xAxis.marks.push_back({day, dateOfDay(static_cast<int>(day), data.leapYear)});
        }
        chart.xAxis.label = "Date (ticks at 00:00)";
    } else {
        chart.xAxis.label = "Day of year";
        chart.xAxis.targetSteps = 8;
    }
    chart.y.label = "Temperature [°C]";
    chart.y.targetSteps = 6;
    const std::size_t n = data.week.series.size();
    for (std::size_t i = 0; i < n; ++i) {
        const bool collector = i + 1 == n && n > 1;
        const std::string_view colour = collector ? collectorColour : typeColours[i % typeColours.size()];
        chart.series.push_back(series(data.week.series[i].name, colour, data.week.series[i].values));
    }
    page.figure(renderLineChart(chart));
}

void writeDrawOffProfile(Page& page, const ReportData& data) {
    page.element("h2", "Daily draw-off profile");
    const DailyProfile& profile = data.drawOffProfile;
    LineChart chart;
    chart.frame = {std::string(drawOffProfileChartId), profile.quantity + " by hour of day", 954.0, 300.0};
    for (int h = 0; h < hoursPerDay; ++h) {
        chart.x.push_back(h + 0.5);  // the middle of the hour
    }
    chart.xAxis.label = "Hour of day [h]";
    chart.xAxis.low = 0.0;
    chart.xAxis.high = hoursPerDay;
    for (int h = 0; h <= hoursPerDay; h += 3) {
        chart.xAxis.marks.push_back({static_cast<double>(h), std::to_string(h)});
    }
    chart.y.label = profile.quantity + " [" + profile.unit + "]";
    chart.y.includeZero = true;
    chart.markers = true;
    for (std::size_t i = 0; i < profile.series.size(); ++i) {
        chart.series.push_back(
            series(profile.series[i].name, typeColours[i % typeColours.size()], profile.series[i].values));
    }
    page.figure(renderLineChart(chart), "Mean over the days of the run, each value drawn at the middle of its hour.");
}

void writeAudit(Page& page, const std::vector<AuditRow>& audit) {
    page.element("h2", "Energy-balance audit");
    page.element("p",
                 "Inflows = outflows + change in stored heat + residual. The share relates the residual to the "
                 "throughput of the balance.",
                 "note");
    if (audit.empty()) {
        page.element("p", "No balance was audited.", "note");
        return;
    }
    page.raw("<table class=\"audit\"><thead><tr>");
    page.header("Period", {}, false);
    page.header("Balance", {}, false);
    page.header("Inflows", "kWh");
    page.header("Outflows", "kWh");
    page.header("Change in stored heat", "kWh");
    page.header("Residual", "kWh");
    page.header("Share", "%");
    page.header("Status", {}, false);
    page.raw("</tr></thead><tbody>");
    constexpr int residualDecimals = 2;
    constexpr int residualShareDecimals = 2;
    for (std::size_t i = 0; i < audit.size(); ++i) {
        const AuditRow& r = audit[i];
        const std::string prefix = "audit." + std::to_string(i) + ".";
        page.raw(r.warning ? "<tr class=\"warning\">" : "<tr>");
        page.element("td", r.period);
        page.element("td", r.balance);
        page.number(prefix + "inflows", r.inflows, energyDecimals);
        page.number(prefix + "outflows", r.outflows, energyDecimals);
        page.number(prefix + "storedChange", r.storedChange, energyDecimals);
        page.number(prefix + "residual", r.residual, residualDecimals);
        page.number(prefix + "residualShare", r.residualShare, residualShareDecimals, percent);
        page.element("td", r.warning ? "warning" : "closes", r.warning ? "status-warning" : "status-ok");
        page.raw("</tr>");
    }
    page.raw("</tbody></table>");
}

void writeComfort(Page& page, const ComfortFigures& comfort) {
    page.element("h2", "Comfort and extremes");
    if (!comfort.types.empty()) {
        page.raw("<table class=\"comfort compact\"><thead><tr>");
        page.header("Dwelling type", {}, false);
        page.header("Discomfort", "min");
        page.header("Worst shortfall", comfort.shortfallUnit);
        page.raw("</tr></thead><tbody>");
        for (std::size_t i = 0; i < comfort.types.size(); ++i) {
            const ComfortRow& r = comfort.types[i];
            const std::string prefix = "comfort." + std::to_string(i) + ".";
            page.raw("<tr>");
            page.element("td", r.type);
            page.number(prefix + "discomfortMinutes", r.discomfortMinutes, minuteDecimals);
            page.number(prefix + "worstShortfall", r.worstShortfall, temperatureDecimals);
            page.raw("</tr>");
        }
        page.raw("</tbody></table>");
    }
    page.raw("<table class=\"extremes compact\"><tbody>");
    const auto row = [&](std::string_view label, std::string_view unit, std::string_view key, double value,
                         int decimals) {
        page.raw("<tr>");
        page.raw("<td>");
        page.text(label);
        page.raw(" <span class=\"unit\">[");
        page.text(unit);
        page.raw("]</span></td>");
        page.number(key, value, decimals);
        page.raw("</tr>");
    };
    row("Stagnation: collector outlet above 130 °C, pump stopped", "min", "stagnationMinutes", comfort.stagnationMinutes,
        minuteDecimals);
    row("Highest collector outlet temperature", "°C", "highestCollectorTemperature", comfort.highestCollectorTemperature,
        temperatureDecimals);
    row("Highest tank temperature", "°C", "highestTankTemperature", comfort.highestTankTemperature,
        temperatureDecimals);
    page.raw("</tbody></table>");
}

// The run's figures that an engineer reads first, large, above the details.
void writeHeadline(Page& page, const PeriodEnergies& total) {
    page.raw("<div class=\"headline\">");
    const auto figure = [&](std::string_view label, std::string_view unit, std::string_view key, double value,
                            int decimals, double scale) {
        page.raw("<div class=\"figure\"><div class=\"figure-label\">");
        page.text(label);
        page.raw("</div><div class=\"figure-value\"><span class=\"num");
        page.raw(std::isfinite(value) ? "" : " na");
        page.raw("\" data-key=\"");
        page.text(key);
        page.raw("\" data-value=\"" + roundTrip(value) + "\">" + formatFixed(value * scale, decimals) +
                 "</span> <span class=\"unit\">");
        page.text(unit);
        page.raw("</span></div></div>");
    };
    figure("Solar fraction", "%", "headline.solarFraction", total.solarFraction, shareDecimals, percent);
    figure("Solar heat into the tanks", "kWh", "headline.tankSolar", total.tankSolar, 0, 1.0);
    figure("Backup heat", "kWh", "headline.tankBackup", total.tankBackup, 0, 1.0);
    figure("Collector efficiency", "%", "headline.collectorEfficiency", total.collectorEfficiency, shareDecimals,
           percent);
    page.raw("</div>");
}

void writeHeading(Page& page, const std::string& title, const std::string& subtitle) {
    page.element("h1", title);
    if (!subtitle.empty()) {
        page.element("p", subtitle, "subtitle");
    }
}

}  // namespace

void writeHtmlReport(const ReportData& data, std::ostream& out) {
    Page page;
    page.open(data.title);
    writeHeading(page, data.title, data.subtitle);
    writeHeadline(page, data.total);
    if (!data.site.empty() || !data.weather.empty() || !data.building.empty()) {
        page.raw("<div class=\"facts\">");
        writeFacts(page, "Site", data.site);
        writeFacts(page, "Weather", data.weather);
        writeFacts(page, "Building", data.building);
        page.raw("</div>");
    }
    writeParameters(page, data.changedParameters);
    writeEnergies(page, data);
    writeCollectorPower(page, data);
    writeWeek(page, data);
    writeDrawOffProfile(page, data);
    writeAudit(page, data.audit);
    writeComfort(page, data.comfort);
    page.close(data.footer);
    out << page.html();
}

std::string sweepChartId(std::size_t curve, std::size_t indicator) {
    return "chart-sweep-" + std::to_string(curve) + "-" + std::to_string(indicator);
}

void writeSweepReport(const SweepReportData& data, std::ostream& out) {
    Page page;
    page.open(data.title);
    writeHeading(page, data.title, data.subtitle);
    if (!data.baseCase.empty()) {
        page.raw("<div class=\"facts\">");
        writeFacts(page, "Base case", data.baseCase);
        page.raw("</div>");
    }
    if (data.curves.empty()) {
        page.element("p", "No parameter was varied.", "note");
    }
    constexpr int sweepDecimals = 1;
    for (std::size_t c = 0; c < data.curves.size(); ++c) {
        const SweepCurve& curve = data.curves[c];
        const std::string axisLabel = curve.unit.empty() ? curve.parameter : curve.parameter + " [" + curve.unit + "]";
        page.element("h2", "Varying " + curve.parameter);

        // The curves run from the smallest parameter value to the largest.
        std::vector<std::size_t> order(curve.parameterValues.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return curve.parameterValues[a] < curve.parameterValues[b];
        });
        page.raw("<div class=\"small-multiples\">");
        for (std::size_t k = 0; k < curve.indicators.size(); ++k) {
            const SweepIndicator& indicator = curve.indicators[k];
            LineChart chart;
            chart.frame = {sweepChartId(c, k), indicator.name + " against " + curve.parameter, 466.0, 270.0};
            chart.xAxis.label = axisLabel;
            chart.y.label = indicator.unit.empty() ? indicator.name : indicator.name + " [" + indicator.unit + "]";
            chart.y.includeZero = true;
            chart.markers = true;
            chart.legend = false;
            Series s = series(indicator.name, k == 0 ? solarColour : typeColours[(k - 1) % typeColours.size()], {});
            for (const std::size_t i : order) {
                chart.x.push_back(curve.parameterValues[i]);
                const double v = i < indicator.values.size() ? indicator.values[i] : unknown;
                s.values.push_back(indicator.fraction ? v * percent : v);
            }
            chart.series.push_back(std::move(s));
            page.figure(renderLineChart(chart));
        }
        page.raw("</div>");

        page.raw("<table class=\"sweep compact\"><thead><tr>");
        page.header(curve.parameter, curve.unit);
        for (const SweepIndicator& indicator : curve.indicators) {
            page.header(indicator.name, indicator.unit);
        }
        page.raw("</tr></thead><tbody>");
        const std::string prefix = "sweep." + std::to_string(c) + ".";
        for (std::size_t i = 0; i < curve.parameterValues.size(); ++i) {
            page.raw("<tr>");
            const double p = curve.parameterValues[i];
            page.raw("<td class=\"num\" data-key=\"");
            page.text(prefix + "parameter." + std::to_string(i));
            page.raw("\" data-value=\"" + roundTrip(p) + "\">" +
                     (std::isfinite(p) ? roundTrip(p) : std::string(notAvailableText)) + "</td>");
            for (std::size_t k = 0; k < curve.indicators.size(); ++k) {
                const SweepIndicator& indicator = curve.indicators[k];
                const double v = i < indicator.values.size() ? indicator.values[i] : unknown;
                page.number(prefix + std::to_string(k) + "." + std::to_string(i), v, sweepDecimals,
                            indicator.fraction ? percent : 1.0);
            }
            page.raw("</tr>");
        }
        page.raw("</tbody></table>");
    }
    page.close(data.footer);
    out << page.html();
}

}  // namespace tervalo::report
