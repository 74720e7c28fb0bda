// Charts as inline SVG, drawn from plain data: a stacked bar chart with
// stacks above and below zero, a line chart with several series and a heat
// map with a colour scale. Each has a title, a legend, and axes whose labels
// carry the unit and whose ticks fall on steps of 1, 2 or 5 times a power of
// ten. A value that is NaN is a gap: no bar segment, a break in the line, a
// grey cell.
//
// The root <svg> element carries the chart's id and data-points, the number
// of finite values drawn, so that a page check can see that a chart is
// there and holds data.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tervalo::report {

// Axis ticks: low, low + step, ..., high, which cover the range asked for.
struct Ticks {
    double low = 0.0;            // first tick and start of the axis
    double high = 1.0;           // last tick and end of the axis
    double step = 1.0;           // 1, 2 or 5 times a power of ten
    int decimals = 0;            // digits after the point that tell the ticks apart
    std::vector<double> values;  // the ticks, low first
};

// The ticks that cover [low, high] in about `targetSteps` steps of 1, 2 or
// 5 times a power of ten (at most 1.5 * targetSteps + 2). A range that is
// not finite becomes [0, 1]; a range of one value v spreads to v -/+ 10 %
// (or [0, 1] when v is 0).
Ticks niceTicks(double low, double high, int targetSteps = 5);

// The labels of `ticks`, each with ticks.decimals digits after the point.
std::vector<std::string> tickLabels(const Ticks& ticks);

// A tick placed by hand, for axes such as day of year with month names.
struct Mark {
    double position = 0.0;  // in axis units
    std::string label;
};

struct Axis {
    std::string label;            // quantity and unit, "Energy [kWh]"
    std::optional<double> low;    // fixed start of the axis; from the data when empty
    std::optional<double> high;   // fixed end of the axis; from the data when empty
    bool includeZero = false;     // the axis range reaches 0
    int targetSteps = 5;          // tick steps the axis aims at
    std::vector<Mark> marks;      // ticks by hand, replacing the computed ones
};

struct Series {
    std::string name;            // legend text
    std::string colour;          // CSS colour, "#d98a2b"
    std::vector<double> values;  // one per category or x value; NaN is a gap
    bool dashed = false;         // line charts: a dashed line
};

struct ChartFrame {
    std::string id;         // the svg element's id, unique in the page
    std::string title;      // drawn above the plot; none when empty
    double width = 960.0;   // px
    double height = 320.0;  // px
};

// Bars over categories: the `up` series stack above zero (the first at the
// bottom), the `down` series below zero (the first just under zero). Values
// are magnitudes: a `down` value of 5 draws from 0 towards -5.
struct BarChart {
    ChartFrame frame;
    std::vector<std::string> categories;  // one bar per category, left to right
    std::vector<Series> up;
    std::vector<Series> down;
    Axis y;
    std::string unit;  // of the values, for the hover text, "kWh"
};

// Lines over evenly spaced categories (when `categories` is not empty) or
// over the numbers in `x`.
struct LineChart {
    ChartFrame frame;
    std::vector<std::string> categories;
    std::vector<double> x;
    Axis xAxis;  // label always; range and ticks only for numeric x
    Axis y;
    std::vector<Series> series;
    bool markers = false;  // a dot on every value
    bool legend = true;    // none for a lone series that the title names
};

// Cells on a grid: column i covers x from xStart + i to xStart + i + 1, row j
// covers y from yStart + j to yStart + j + 1, drawn upwards. The colour runs
// from pale at 0 (or the smallest value, when it is negative) to dark at the
// largest value.
struct HeatMap {
    ChartFrame frame;
    std::vector<std::vector<double>> columns;  // columns[i][j]: the value of column i, row j
    double xStart = 0.0;
    double yStart = 0.0;
    Axis xAxis;
    Axis yAxis;
    std::string valueLabel;  // quantity and unit of the colour scale, "Power [kW]"
};

std::string renderBarChart(const BarChart& chart);
std::string renderLineChart(const LineChart& chart);
std::string renderHeatMap(const HeatMap& chart);

// The heat-map colour of `t` in [0, 1], as "#rrggbb"; t is clamped.
std::string heatColour(double t);

}  // namespace tervalo::report
