#include "report/Svg.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "report/Format.h"

namespace tervalo::report {

namespace {

// Layout in px. The plot sits inside the frame with room on the left for
// the tick labels and the rotated axis label, and below for the x ticks and
// the x axis label.
constexpr double marginLeft = 72.0;
constexpr double marginRight = 24.0;
constexpr double marginBottom = 48.0;
constexpr double titleBaseline = 20.0;
constexpr double legendTop = 34.0;
constexpr double legendRowHeight = 18.0;
constexpr double legendSwatch = 12.0;
constexpr double gapBelowLegend = 14.0;
constexpr double widestBar = 64.0;         // bar chart: a lone month stays a bar, not a wall
constexpr double colourScaleWidth = 14.0;  // heat map: the bar of the colour scale
constexpr double colourScaleRoom = 96.0;   // heat map: the bar, its ticks and label
constexpr double titleFontSize = 15.0;
constexpr double legendFontSize = 12.0;
constexpr double tickFontSize = 11.0;
constexpr double axisFontSize = 12.0;
// A sans-serif glyph is on average a little over half as wide as it is high:
// enough to lay out legends and thin out crowded tick labels.
constexpr double averageGlyphWidth = 0.58;

constexpr std::string_view fontFamily =
    "system-ui, -apple-system, 'Segoe UI', 'DejaVu Sans', 'Liberation Sans', Arial, sans-serif";
constexpr std::string_view gridColour = "#e4e4e4";
constexpr std::string_view axisColour = "#8a8a8a";
constexpr std::string_view zeroColour = "#555555";
constexpr std::string_view tickTextColour = "#5a5a5a";
constexpr std::string_view labelTextColour = "#333333";
constexpr std::string_view missingCellColour = "#d9d9d9";

std::string px(double value) { return formatFixed(value, 2); }

std::size_t codePointCount(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<std::uint8_t>(c) & 0xC0) != 0x80;
    }));
}

double textWidth(std::string_view text, double fontSize) {
    return static_cast<double>(codePointCount(text)) * fontSize * averageGlyphWidth;
}

// A linear map from axis units to px.
struct Scale {
    double domainLow = 0.0;
    double domainHigh = 1.0;
    double rangeLow = 0.0;
    double rangeHigh = 1.0;
    double operator()(double v) const {
        const double span = domainHigh - domainLow;
        const double t = span != 0.0 ? (v - domainLow) / span : 0.0;
        return rangeLow + t * (rangeHigh - rangeLow);
    }
};

struct Plot {
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
};

// An axis as drawn: its range and its ticks with their labels.
struct ResolvedAxis {
    double low = 0.0;
    double high = 1.0;
    std::vector<double> positions;
    std::vector<std::string> labels;
};

ResolvedAxis resolveAxis(const Axis& axis, double dataLow, double dataHigh) {
    if (!std::isfinite(dataLow) || !std::isfinite(dataHigh)) {
        dataLow = 0.0;
        dataHigh = 1.0;
    }
    double low = axis.low.value_or(dataLow);
    double high = axis.high.value_or(dataHigh);
    if (axis.includeZero) {
        low = std::min(low, 0.0);
        high = std::max(high, 0.0);
    }
    ResolvedAxis resolved;
    if (!axis.marks.empty()) {
        if (!(high > low)) {
            high = low + 1.0;
        }
        resolved.low = low;
        resolved.high = high;
        for (const Mark& mark : axis.marks) {
            if (mark.position >= low && mark.position <= high) {
                resolved.positions.push_back(mark.position);
                resolved.labels.push_back(mark.label);
            }
        }
        return resolved;
    }
    const Ticks ticks = niceTicks(low, high, axis.targetSteps);
    resolved.low = axis.low ? low : ticks.low;
    resolved.high = axis.high ? high : ticks.high;
    if (!(resolved.high > resolved.low)) {
        resolved.low = ticks.low;
        resolved.high = ticks.high;
    }
    const std::vector<std::string> labels = tickLabels(ticks);
    const double tolerance = ticks.step * 1e-9;
    for (std::size_t i = 0; i < ticks.values.size(); ++i) {
        if (ticks.values[i] >= resolved.low - tolerance && ticks.values[i] <= resolved.high + tolerance) {
            resolved.positions.push_back(ticks.values[i]);
            resolved.labels.push_back(labels[i]);
        }
    }
    return resolved;
}

void appendText(std::string& out, double x, double y, std::string_view text, std::string_view anchor,
                double fontSize, std::string_view colour, std::string_view extra = {}) {
    out += "<text x=\"" + px(x) + "\" y=\"" + px(y) + "\" text-anchor=\"";
    out += anchor;
    out += "\" font-size=\"" + formatFixed(fontSize, 0) + "\" fill=\"";
    out += colour;
    out += '"';
    if (!extra.empty()) {
        out += ' ';
        out += extra;
    }
    out += '>';
    appendEscapedXml(out, text);
    out += "</text>";
}

void appendLine(std::string& out, double x1, double y1, double x2, double y2, std::string_view colour,
                double strokeWidth = 1.0) {
    out += "<line x1=\"" + px(x1) + "\" y1=\"" + px(y1) + "\" x2=\"" + px(x2) + "\" y2=\"" + px(y2) +
           "\" stroke=\"";
    out += colour;
    out += "\" stroke-width=\"" + formatFixed(strokeWidth, 1) + "\"/>";
}

struct LegendEntry {
    std::string name;
    std::string colour;
    bool line = false;  // a short line rather than a filled square
    bool dashed = false;
};

// Lays the legend out in rows from the left edge of the plot and returns the
// bottom of its last row (legendTop when there is nothing to show).
double appendLegend(std::string& out, const std::vector<LegendEntry>& entries, double left, double right) {
    if (entries.empty()) {
        return legendTop;
    }
    out += "<g class=\"legend\">";
    double x = left;
    double rowTop = legendTop;
    for (const LegendEntry& entry : entries) {
        const double width = legendSwatch + 6.0 + textWidth(entry.name, legendFontSize) + 20.0;
        if (x > left && x + width > right) {
            x = left;
            rowTop += legendRowHeight;
        }
        if (entry.line) {
            const double y = rowTop + legendSwatch / 2.0;
            out += "<line x1=\"" + px(x) + "\" y1=\"" + px(y) + "\" x2=\"" + px(x + legendSwatch + 4.0) +
                   "\" y2=\"" + px(y) + "\" stroke=\"" + escapeXml(entry.colour) + "\" stroke-width=\"2.5\"";
            if (entry.dashed) {
                out += " stroke-dasharray=\"4 2\"";
            }
            out += "/>";
        } else {
            out += "<rect x=\"" + px(x) + "\" y=\"" + px(rowTop) + "\" width=\"" + px(legendSwatch) +
                   "\" height=\"" + px(legendSwatch) + "\" rx=\"2\" fill=\"" + escapeXml(entry.colour) + "\"/>";
        }
        appendText(out, x + legendSwatch + 8.0, rowTop + legendSwatch - 1.5, entry.name, "start", legendFontSize,
                   labelTextColour);
        x += width + 4.0;
    }
    out += "</g>";
    return rowTop + legendRowHeight;
}

void appendTitle(std::string& out, const ChartFrame& frame) {
    if (!frame.title.empty()) {
        appendText(out, 0.0, titleBaseline, frame.title, "start", titleFontSize, "#1f1f1f",
                   "font-weight=\"600\"");
    }
}

// Horizontal grid lines and labels of the y ticks, and the rotated y label.
void appendYAxis(std::string& out, const Plot& plot, const ResolvedAxis& axis, const Scale& y,
                 std::string_view label) {
    out += "<g class=\"y-axis\">";
    for (std::size_t i = 0; i < axis.positions.size(); ++i) {
        const double py = y(axis.positions[i]);
        appendLine(out, plot.left, py, plot.right, py, gridColour);
        appendText(out, plot.left - 8.0, py + 4.0, axis.labels[i], "end", tickFontSize, tickTextColour);
    }
    const double cy = (plot.top + plot.bottom) / 2.0;
    appendText(out, 16.0, cy, label, "middle", axisFontSize, labelTextColour,
               "transform=\"rotate(-90 16 " + px(cy) + ")\"");
    out += "</g>";
}

// The x tick labels under the plot, thinned so that neighbours do not touch.
void appendXTickLabels(std::string& out, const Plot& plot, const std::vector<double>& positions,
                       const std::vector<std::string>& labels, bool tickLines) {
    if (positions.empty()) {
        return;
    }
    double widest = 0.0;
    for (const std::string& label : labels) {
        widest = std::max(widest, textWidth(label, tickFontSize));
    }
    const double spacing = positions.size() > 1 ? plot.width() / static_cast<double>(positions.size()) : plot.width();
    const std::size_t every = std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil((widest + 6.0) / spacing)));
    for (std::size_t i = 0; i < positions.size(); i += every) {
        if (tickLines) {
            appendLine(out, positions[i], plot.bottom, positions[i], plot.bottom + 4.0, axisColour);
        }
        appendText(out, positions[i], plot.bottom + 17.0, labels[i], "middle", tickFontSize, tickTextColour);
    }
}

void appendXLabel(std::string& out, const ChartFrame& frame, const Plot& plot, std::string_view label) {
    appendText(out, (plot.left + plot.right) / 2.0, frame.height - 10.0, label, "middle", axisFontSize,
               labelTextColour);
}

void appendNoData(std::string& out, const Plot& plot) {
    appendText(out, (plot.left + plot.right) / 2.0, (plot.top + plot.bottom) / 2.0, "No data", "middle", 13.0,
               "#888888", "font-style=\"italic\"");
}

std::string openSvg(const ChartFrame& frame, std::size_t points) {
    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" id=\"" + escapeXml(frame.id) +
                      "\" class=\"chart\" width=\"" + px(frame.width) + "\" height=\"" + px(frame.height) +
                      "\" viewBox=\"0 0 " + px(frame.width) + " " + px(frame.height) +
                      "\" role=\"img\" aria-label=\"" + escapeXml(frame.title) +
                      "\" data-points=\"" + std::to_string(points) + "\" font-family=\"";
    out += fontFamily;
    out += "\">";
    return out;
}

std::string finishSvg(const ChartFrame& frame, std::size_t points, const std::string& body) {
    return openSvg(frame, points) + body + "</svg>";
}

struct Range {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    void add(double v) {
        if (std::isfinite(v)) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    }
    bool empty() const { return !(high >= low); }
};

Plot plotBelowLegend(const ChartFrame& frame, double legendBottom, double rightRoom) {
    Plot plot;
    plot.left = marginLeft;
    plot.right = frame.width - rightRoom;
    plot.top = legendBottom + gapBelowLegend;
    plot.bottom = frame.height - marginBottom;
    return plot;
}

}  // namespace

Ticks niceTicks(double low, double high, int targetSteps) {
    if (!std::isfinite(low) || !std::isfinite(high)) {
        low = 0.0;
        high = 1.0;
    }
    if (low > high) {
        std::swap(low, high);
    }
    if (low == high) {
        const double spread = low == 0.0 ? 0.0 : std::fabs(low) * 0.1;
        if (spread == 0.0) {
            low = 0.0;
            high = 1.0;
        } else {
            low -= spread;
            high += spread;
        }
    }
    targetSteps = std::max(targetSteps, 1);
    const double raw = (high - low) / targetSteps;
    int exponent = static_cast<int>(std::floor(std::log10(raw)));
    double magnitude = std::pow(10.0, exponent);
    const double normalised = raw / magnitude;
    // The nice step nearest to the raw one (geometrically, roughly).
    double multiple = 10.0;
    if (normalised < 1.5) {
        multiple = 1.0;
    } else if (normalised < 3.0) {
        multiple = 2.0;
    } else if (normalised < 7.0) {
        multiple = 5.0;
    }
    if (multiple == 10.0) {
        multiple = 1.0;
        ++exponent;
        magnitude = std::pow(10.0, exponent);
    }
    Ticks ticks;
    ticks.step = multiple * magnitude;
    ticks.decimals = std::max(0, -exponent);
    // Ticks are whole multiples of the step, so that 0 is a tick whenever the
    // range spans it; the tolerance keeps 0.3 / 0.1 = 2.9999... on tick 3.
    const double first = std::floor(low / ticks.step + 1e-9);
    const double last = std::ceil(high / ticks.step - 1e-9);
    // Below 1 a tick is divided by a power of ten rather than multiplied by
    // a step such as 0.1, so that it is the double nearest its label (0.3,
    // not 0.30000000000000004).
    const double divisor = exponent < 0 ? std::pow(10.0, -exponent) : 1.0;
    const double factor = exponent < 0 ? multiple : ticks.step;
    for (double k = first; k <= last; k += 1.0) {
        double value = k * factor / divisor;
        if (value == 0.0) {
            value = 0.0;  // never -0
        }
        ticks.values.push_back(value);
    }
    ticks.low = ticks.values.front();
    ticks.high = ticks.values.back();
    return ticks;
}

std::vector<std::string> tickLabels(const Ticks& ticks) {
    std::vector<std::string> labels;
    labels.reserve(ticks.values.size());
    for (const double value : ticks.values) {
        labels.push_back(formatFixed(value, ticks.decimals));
    }
    return labels;
}

std::string heatColour(double t) {
    // A warm sequential scale: pale sand through amber to a dark brown-red.
    static constexpr std::array<std::array<double, 3>, 6> stops{{
        {247.0, 244.0, 236.0},
        {252.0, 228.0, 168.0},
        {247.0, 186.0, 92.0},
        {226.0, 128.0, 48.0},
        {180.0, 70.0, 30.0},
        {110.0, 34.0, 20.0},
    }};
    if (!std::isfinite(t)) {
        return std::string(missingCellColour);
    }
    t = std::clamp(t, 0.0, 1.0);
    const double scaled = t * static_cast<double>(stops.size() - 1);
    const std::size_t i = std::min(static_cast<std::size_t>(scaled), stops.size() - 2);
    const double f = scaled - static_cast<double>(i);
    static constexpr char hex[] = "0123456789abcdef";
    std::string colour = "#";
    for (std::size_t c = 0; c < 3; ++c) {
        const double v = stops[i][c] + f * (stops[i + 1][c] - stops[i][c]);
        const int byte = std::clamp(static_cast<int>(std::lround(v)), 0, 255);
        colour += hex[byte / 16];
        colour += hex[byte % 16];
    }
    return colour;
}

std::string renderBarChart(const BarChart& chart) {
    std::string body;
    appendTitle(body, chart.frame);
    std::vector<LegendEntry> legend;
    for (const Series& s : chart.up) {
        legend.push_back({s.name, s.colour});
    }
    for (const Series& s : chart.down) {
        legend.push_back({s.name, s.colour});
    }
    const double legendBottom = appendLegend(body, legend, marginLeft, chart.frame.width - marginRight);
    const Plot plot = plotBelowLegend(chart.frame, legendBottom, marginRight);
    const std::size_t n = chart.categories.size();

    // The stacks' extent: the highest sum above zero and the deepest below.
    Range range;
    std::size_t points = 0;
    for (std::size_t i = 0; i < n; ++i) {
        double upSum = 0.0;
        double downSum = 0.0;
        for (const Series& s : chart.up) {
            if (i < s.values.size() && std::isfinite(s.values[i])) {
                upSum += std::max(s.values[i], 0.0);
                ++points;
            }
        }
        for (const Series& s : chart.down) {
            if (i < s.values.size() && std::isfinite(s.values[i])) {
                downSum += std::max(s.values[i], 0.0);
                ++points;
            }
        }
        range.add(upSum);
        range.add(-downSum);
    }
    Axis yAxis = chart.y;
    yAxis.includeZero = true;
    const ResolvedAxis axis = range.empty() ? resolveAxis(yAxis, 0.0, 1.0) : resolveAxis(yAxis, range.low, range.high);
    const Scale y{axis.low, axis.high, plot.bottom, plot.top};
    appendYAxis(body, plot, axis, y, chart.y.label);

    if (n == 0 || points == 0) {
        appendNoData(body, plot);
    }
    const double band = n > 0 ? plot.width() / static_cast<double>(n) : plot.width();
    const double barWidth = std::min(band * 0.64, widestBar);
    body += "<g class=\"bars\">";
    const auto appendStack = [&](const std::vector<Series>& stack, double sign, std::size_t i) {
        double base = 0.0;
        for (const Series& s : stack) {
            if (i >= s.values.size() || !std::isfinite(s.values[i]) || s.values[i] <= 0.0) {
                continue;
            }
            const double end = base + sign * s.values[i];
            const double top = std::min(y(base), y(end));
            const double height = std::fabs(y(end) - y(base));
            const double x = plot.left + band * static_cast<double>(i) + (band - barWidth) / 2.0;
            body += "<rect x=\"" + px(x) + "\" y=\"" + px(top) + "\" width=\"" + px(barWidth) + "\" height=\"" +
                    px(height) + "\" fill=\"" + escapeXml(s.colour) + "\" data-value=\"" + roundTrip(s.values[i]) +
                    "\"><title>";
            appendEscapedXml(body, chart.categories[i] + ", " + s.name + ": " + formatFixed(s.values[i], 1) + " " +
                                       chart.unit);
            body += "</title></rect>";
            base = end;
        }
    };
    for (std::size_t i = 0; i < n; ++i) {
        appendStack(chart.up, 1.0, i);
        appendStack(chart.down, -1.0, i);
    }
    body += "</g>";
    appendLine(body, plot.left, y(0.0), plot.right, y(0.0), zeroColour);

    std::vector<double> positions;
    for (std::size_t i = 0; i < n; ++i) {
        positions.push_back(plot.left + band * (static_cast<double>(i) + 0.5));
    }
    appendXTickLabels(body, plot, positions, chart.categories, false);
    return finishSvg(chart.frame, points, body);
}

std::string renderLineChart(const LineChart& chart) {
    std::string body;
    appendTitle(body, chart.frame);
    std::vector<LegendEntry> legend;
    for (const Series& s : chart.series) {
        if (chart.legend) {
            legend.push_back({s.name, s.colour, true, s.dashed});
        }
    }
    const double legendBottom = appendLegend(body, legend, marginLeft, chart.frame.width - marginRight);
    const Plot plot = plotBelowLegend(chart.frame, legendBottom, marginRight);

    const bool byCategory = !chart.categories.empty();
    const std::size_t n = byCategory ? chart.categories.size() : chart.x.size();
    Range xRange;
    Range yRange;
    std::size_t points = 0;
    for (const Series& s : chart.series) {
        for (std::size_t i = 0; i < std::min(n, s.values.size()); ++i) {
            const double xv = byCategory ? 0.0 : chart.x[i];
            if (std::isfinite(s.values[i]) && std::isfinite(xv)) {
                yRange.add(s.values[i]);
                xRange.add(xv);
                ++points;
            }
        }
    }
    const ResolvedAxis yAxis =
        yRange.empty() ? resolveAxis(chart.y, 0.0, 1.0) : resolveAxis(chart.y, yRange.low, yRange.high);
    const Scale y{yAxis.low, yAxis.high, plot.bottom, plot.top};
    appendYAxis(body, plot, yAxis, y, chart.y.label);

    // x in px of the i-th value.
    std::vector<double> xs(n, 0.0);
    if (byCategory) {
        const double band = plot.width() / static_cast<double>(n);
        for (std::size_t i = 0; i < n; ++i) {
            xs[i] = plot.left + band * (static_cast<double>(i) + 0.5);
        }
        appendXTickLabels(body, plot, xs, chart.categories, false);
    } else {
        const ResolvedAxis xAxis = xRange.empty() ? resolveAxis(chart.xAxis, 0.0, 1.0)
                                                  : resolveAxis(chart.xAxis, xRange.low, xRange.high);
        const Scale x{xAxis.low, xAxis.high, plot.left, plot.right};
        for (std::size_t i = 0; i < n; ++i) {
            xs[i] = x(chart.x[i]);
        }
        std::vector<double> tickPositions;
        for (const double position : points > 0 ? xAxis.positions : std::vector<double>{}) {
            tickPositions.push_back(x(position));
            appendLine(body, x(position), plot.top, x(position), plot.bottom, gridColour);
        }
        appendXTickLabels(body, plot, tickPositions, xAxis.labels, true);
    }
    appendLine(body, plot.left, plot.bottom, plot.right, plot.bottom, axisColour);
    if (points == 0) {
        appendNoData(body, plot);
    }

    body += "<g class=\"lines\" fill=\"none\" stroke-linejoin=\"round\" stroke-linecap=\"round\">";
    for (const Series& s : chart.series) {
        std::string path;
        std::vector<std::size_t> lonely;  // values with no finite neighbour: a dot, not a line
        const std::size_t count = std::min(n, s.values.size());
        const auto drawable = [&](std::size_t i) {
            return i < count && std::isfinite(s.values[i]) && std::isfinite(xs[i]);
        };
        for (std::size_t i = 0; i < count; ++i) {
            if (!drawable(i)) {
                continue;
            }
            const bool startsSegment = i == 0 || !drawable(i - 1);
            if (startsSegment && !drawable(i + 1)) {
                lonely.push_back(i);
            }
            path += startsSegment ? 'M' : 'L';
            path += px(xs[i]) + ' ' + px(y(s.values[i]));
        }
        body += "<g class=\"series\" data-name=\"" + escapeXml(s.name) + "\">";
        if (!path.empty()) {
            body += "<path d=\"" + path + "\" stroke=\"" + escapeXml(s.colour) + "\" stroke-width=\"2\"";
            if (s.dashed) {
                body += " stroke-dasharray=\"6 3\"";
            }
            body += "/>";
        }
        for (std::size_t i = 0; i < count; ++i) {
            const bool isLonely = std::find(lonely.begin(), lonely.end(), i) != lonely.end();
            if (drawable(i) && (chart.markers || isLonely)) {
                body += "<circle cx=\"" + px(xs[i]) + "\" cy=\"" + px(y(s.values[i])) + "\" r=\"3\" fill=\"" +
                        escapeXml(s.colour) + "\" data-value=\"" + roundTrip(s.values[i]) + "\"/>";
            }
        }
        body += "</g>";
    }
    body += "</g>";
    if (!chart.xAxis.label.empty()) {
        appendXLabel(body, chart.frame, plot, chart.xAxis.label);
    }
    return finishSvg(chart.frame, points, body);
}

std::string renderHeatMap(const HeatMap& chart) {
    std::string body;
    appendTitle(body, chart.frame);
    const Plot plot = plotBelowLegend(chart.frame, legendTop, colourScaleRoom);
    const std::size_t columnCount = chart.columns.size();
    std::size_t rowCount = 0;
    Range values;
    std::size_t points = 0;
    for (const std::vector<double>& column : chart.columns) {
        rowCount = std::max(rowCount, column.size());
        for (const double v : column) {
            if (std::isfinite(v)) {
                values.add(v);
                ++points;
            }
        }
    }
    const double xEnd = chart.xStart + static_cast<double>(columnCount);
    const double yEnd = chart.yStart + static_cast<double>(rowCount);
    const ResolvedAxis xAxis = resolveAxis(chart.xAxis, chart.xStart, columnCount > 0 ? xEnd : chart.xStart + 1.0);
    const ResolvedAxis yAxis = resolveAxis(chart.yAxis, chart.yStart, rowCount > 0 ? yEnd : chart.yStart + 1.0);
    const Scale x{xAxis.low, xAxis.high, plot.left, plot.right};
    const Scale y{yAxis.low, yAxis.high, plot.bottom, plot.top};

    const double valueLow = values.empty() ? 0.0 : std::min(values.low, 0.0);
    const Ticks valueTicks = niceTicks(valueLow, values.empty() ? 1.0 : std::max(values.high, valueLow), 4);
    const double scaleLow = valueTicks.low;
    const double scaleHigh = valueTicks.high;

    // The cells: crisp edges and a hair of overlap so that no seams show.
    // The plot is filled with the colour of the lowest value first, so that
    // the many cells of that colour (the nights) need no element of their own.
    const std::string background = points > 0 ? heatColour(0.0) : std::string(missingCellColour);
    body += "<g class=\"cells\" shape-rendering=\"crispEdges\">";
    body += "<rect x=\"" + px(plot.left) + "\" y=\"" + px(plot.top) + "\" width=\"" + px(plot.width()) +
            "\" height=\"" + px(plot.height()) + "\" fill=\"" + background + "\"/>";
    for (std::size_t i = 0; i < columnCount; ++i) {
        const double x0 = x(chart.xStart + static_cast<double>(i));
        const double x1 = x(chart.xStart + static_cast<double>(i + 1));
        for (std::size_t j = 0; j < rowCount; ++j) {
            const double v = j < chart.columns[i].size() ? chart.columns[i][j] : std::nan("");
            const std::string colour = heatColour((v - scaleLow) / (scaleHigh - scaleLow));
            if (colour == background) {
                continue;
            }
            const double y0 = y(chart.yStart + static_cast<double>(j + 1));
            const double y1 = y(chart.yStart + static_cast<double>(j));
            body += "<rect x=\"" + px(x0) + "\" y=\"" + px(y0) + "\" width=\"" + px(x1 - x0 + 0.4) +
                    "\" height=\"" + px(y1 - y0 + 0.4) + "\" fill=\"" + colour + "\"/>";
        }
    }
    body += "</g>";
    if (points == 0) {
        appendNoData(body, plot);
    }
    body += "<rect x=\"" + px(plot.left) + "\" y=\"" + px(plot.top) + "\" width=\"" + px(plot.width()) +
            "\" height=\"" + px(plot.height()) + "\" fill=\"none\" stroke=\"" + std::string(axisColour) + "\"/>";

    // y ticks beside the plot, x ticks below it.
    body += "<g class=\"y-axis\">";
    for (std::size_t i = 0; i < yAxis.positions.size(); ++i) {
        const double py = y(yAxis.positions[i]);
        appendLine(body, plot.left - 4.0, py, plot.left, py, axisColour);
        appendText(body, plot.left - 8.0, py + 4.0, yAxis.labels[i], "end", tickFontSize, tickTextColour);
    }
    const double cy = (plot.top + plot.bottom) / 2.0;
    appendText(body, 16.0, cy, chart.yAxis.label, "middle", axisFontSize, labelTextColour,
               "transform=\"rotate(-90 16 " + px(cy) + ")\"");
    body += "</g>";
    std::vector<double> xPositions;
    for (const double position : xAxis.positions) {
        xPositions.push_back(x(position));
    }
    appendXTickLabels(body, plot, xPositions, xAxis.labels, true);
    appendXLabel(body, chart.frame, plot, chart.xAxis.label);

    // The colour scale: a vertical bar from the lowest value at the bottom.
    const std::string gradientId = chart.frame.id + "-scale";
    const double barLeft = plot.right + 18.0;
    body += "<defs><linearGradient id=\"" + escapeXml(gradientId) + "\" x1=\"0\" y1=\"1\" x2=\"0\" y2=\"0\">";
    constexpr int gradientStops = 10;
    for (int k = 0; k <= gradientStops; ++k) {
        const double t = static_cast<double>(k) / gradientStops;
        body += "<stop offset=\"" + formatFixed(t, 2) + "\" stop-color=\"" + heatColour(t) + "\"/>";
    }
    body += "</linearGradient></defs>";
    body += "<g class=\"colour-scale\">";
    body += "<rect x=\"" + px(barLeft) + "\" y=\"" + px(plot.top) + "\" width=\"" + px(colourScaleWidth) +
            "\" height=\"" + px(plot.height()) + "\" fill=\"url(#" + escapeXml(gradientId) + ")\" stroke=\"" +
            std::string(axisColour) + "\" stroke-width=\"0.5\"/>";
    const Scale valueScale{scaleLow, scaleHigh, plot.bottom, plot.top};
    const std::vector<std::string> valueLabels = tickLabels(valueTicks);
    for (std::size_t i = 0; i < valueTicks.values.size(); ++i) {
        const double py = valueScale(valueTicks.values[i]);
        appendLine(body, barLeft + colourScaleWidth, py, barLeft + colourScaleWidth + 4.0, py, axisColour);
        appendText(body, barLeft + colourScaleWidth + 7.0, py + 4.0, valueLabels[i], "start", tickFontSize,
                   tickTextColour);
    }
    const double labelX = chart.frame.width - 12.0;
    appendText(body, labelX, cy, chart.valueLabel, "middle", axisFontSize, labelTextColour,
               "transform=\"rotate(-90 " + px(labelX) + " " + px(cy) + ")\"");
    body += "</g>";
    return finishSvg(chart.frame, points, body);
}

}  // namespace tervalo::report
