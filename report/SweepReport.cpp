#include "report/SweepReport.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

#include "model/DwellingTypes.h"
#include "model/ParameterTable.h"
#include "report/Format.h"

namespace tervalo::report {

namespace {

constexpr double noValue = std::numeric_limits<double>::quiet_NaN();

struct IndicatorInfo {
    const char* name;
    const char* unit;
    bool fraction;
};

// The indicators every curve shows, in order.
constexpr IndicatorInfo indicatorInfo[] = {
    {"Solar fraction", "%", true},
    {"Collector efficiency", "%", true},
    {"Collector yield", "kWh/m²", false},
    {"Backup heat", "kWh", false},
};

double value(const std::optional<double>& v) { return v ? *v : noValue; }

}  // namespace

void SweepReportCollector::add(const runner::VariantResult& result) {
    Point point;
    point.number = result.variant.number;
    const std::vector<runner::PlanColumn>& columns = plan_.columns();
    for (std::size_t c = 0; c < columns.size(); ++c) {
        point.texts.emplace_back(c < result.variant.texts.size() ? result.variant.texts[c] : std::string_view());
        point.columnValues.push_back(columns[c].parameter != nullptr
                                         ? result.run.parameters.*columns[c].parameter->field
                                         : noValue);
    }
    const runner::RunSummary& s = result.summary;
    point.indicators = {value(s.indicators.solarFraction), value(s.indicators.collectorEfficiency),
                        value(s.indicators.collectorYieldPerArea),
                        s.totals[tankTotalChannel(TankMeter::backup)]};
    point.steps = s.stepCount;
    points_.push_back(std::move(point));
}

SweepReportData SweepReportCollector::build(const runner::RunCase& base, const std::string& source,
                                            const std::string& footer) const {
    std::vector<Point> points = points_;
    std::sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.number < b.number; });

    SweepReportData data;
    data.subtitle = std::to_string(points.size()) + (points.size() == 1 ? " variant" : " variants") + " of one base case";
    data.footer = footer;
    data.baseCase.push_back({"Source", source});
    std::string steps = std::to_string(base.steps);
    if (base.steps == 0) {
        // Each variant ran its whole input or one year: the count where they agree.
        const bool agree = !points.empty() && std::all_of(points.begin(), points.end(), [&](const Point& p) {
            return p.steps == points.front().steps;
        });
        steps = agree ? std::to_string(points.front().steps)
                      : std::string("the whole input or year of each variant");
    }
    data.baseCase.push_back({"Steps", steps});
    const Parameters defaults = defaultParameters();
    for (const ParameterInfo& row : parameterTable) {
        const double v = base.parameters.*row.field;
        if (std::bit_cast<std::uint64_t>(v) != std::bit_cast<std::uint64_t>(defaults.*row.field)) {
            data.baseCase.push_back({std::string(row.name), roundTrip(v) + (row.unit == "-" ? "" : " " + std::string(row.unit))});
        }
    }
    if (points.empty()) {
        return data;
    }

    const std::vector<runner::PlanColumn>& columns = plan_.columns();
    const Point& reference = points.front();
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].parameter == nullptr) {
            continue;
        }
        SweepCurve curve;
        curve.parameter = std::string(columns[c].name);
        curve.unit = columns[c].parameter->unit == "-" ? "" : std::string(columns[c].parameter->unit);
        for (const IndicatorInfo& info : indicatorInfo) {
            curve.indicators.push_back({info.name, info.unit, {}, info.fraction});
        }
        for (const Point& point : points) {
            bool onCurve = true;
            for (std::size_t d = 0; d < columns.size(); ++d) {
                onCurve = onCurve && (d == c || point.texts[d] == reference.texts[d]);
            }
            if (!onCurve) {
                continue;
            }
            curve.parameterValues.push_back(point.columnValues[c]);
            for (std::size_t k = 0; k < curve.indicators.size(); ++k) {
                curve.indicators[k].values.push_back(point.indicators[k]);
            }
        }
        data.curves.push_back(std::move(curve));
    }
    return data;
}

}  // namespace tervalo::report
