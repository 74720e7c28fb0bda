#include "weather/MainsTemperature.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace tervalo::weather {

namespace {

constexpr double radiansPerDegree = std::numbers::pi / 180.0;
constexpr double fahrenheitPerKelvin = 1.8;
constexpr double fahrenheitAtZeroCelsius = 32.0;
// The correlation's constants, degF and days.
constexpr double referenceTemperature = 44.0;  // degF
constexpr double mainsOffset = 6.0;            // degF
constexpr double ratioAtReference = 0.4;
constexpr double ratioSlope = 0.01;            // per degF
constexpr double lagAtReference = 35.0;        // days
constexpr double lagSlope = 1.0;               // days per degF
constexpr double degreesPerDay = 0.986;        // 360 / 365.25, rounded as published
constexpr double dayOffset = 15.0;             // days
constexpr double phaseShift = 90.0;            // degrees
constexpr double halfYear = 182.5;             // days, the southern shift
constexpr double daysPerYear = 365.0;
constexpr int monthsPerYear = 12;
constexpr int daysBeforeMonth[monthsPerYear] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr int monthLength[monthsPerYear] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

double toFahrenheit(double celsius) { return celsius * fahrenheitPerKelvin + fahrenheitAtZeroCelsius; }
double toCelsius(double fahrenheit) { return (fahrenheit - fahrenheitAtZeroCelsius) / fahrenheitPerKelvin; }

}  // namespace

bool parseColdWater(std::string_view text, ColdWaterOption& option) {
    if (text == "correlation") {
        option.source = ColdWaterSource::correlation;
        return true;
    }
    if (text == "ground") {
        option.source = ColdWaterSource::ground;
        return true;
    }
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // Water that flows: above freezing, below boiling.
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() ||
        !(value > 0.0 && value < 100.0)) {
        return false;
    }
    option.source = ColdWaterSource::constant;
    option.constant = value;
    return true;
}

MainsClimate mainsClimate(const WeatherData& data, double latitude) {
    MainsClimate climate;
    climate.southern = latitude < 0.0;
    std::array<double, monthsPerYear> sum{};
    std::array<int, monthsPerYear> count{};
    double total = 0.0;
    for (const WeatherRecord& r : data.records) {
        sum[r.month - 1] += r.dryBulb;
        count[r.month - 1] += 1;
        total += r.dryBulb;
    }
    climate.annualMeanAir = data.records.empty() ? 0.0 : total / static_cast<double>(data.records.size());
    double warmest = -1e9, coldest = 1e9;
    for (int m = 0; m < monthsPerYear; ++m) {
        if (count[m] > 0) {
            const double mean = sum[m] / count[m];
            warmest = std::max(warmest, mean);
            coldest = std::min(coldest, mean);
        }
    }
    climate.monthlyMeanSpread = warmest >= coldest ? warmest - coldest : 0.0;
    return climate;
}

double mainsTemperature(const MainsClimate& climate, double dayOfYear) {
    const double average = toFahrenheit(climate.annualMeanAir);
    const double spread = climate.monthlyMeanSpread * fahrenheitPerKelvin;
    const double ratio = ratioAtReference + ratioSlope * (average - referenceTemperature);
    const double lag = lagAtReference - lagSlope * (average - referenceTemperature);
    const double day = climate.southern ? dayOfYear + halfYear : dayOfYear;
    const double angle = (degreesPerDay * (day - dayOffset - lag) - phaseShift) * radiansPerDegree;
    return toCelsius(average + mainsOffset + ratio * (spread / 2.0) * std::sin(angle));
}

double groundTemperature(const std::array<double, 12>& monthly, double dayOfYear) {
    // Mid-month days (0-based, fractional) of a 365-day year.
    const double t = std::fmod(std::max(dayOfYear - 1.0, 0.0), daysPerYear);
    int next = 0;
    while (next < monthsPerYear && daysBeforeMonth[next] + monthLength[next] / 2.0 <= t) {
        ++next;
    }
    const int previous = (next + monthsPerYear - 1) % monthsPerYear;
    const int following = next % monthsPerYear;
    double a = daysBeforeMonth[previous] + monthLength[previous] / 2.0;
    double b = daysBeforeMonth[following] + monthLength[following] / 2.0;
    if (b <= a) {
        b += daysPerYear;  // December to January
    }
    const double x = t < a ? t + daysPerYear : t;
    const double f = (x - a) / (b - a);
    return monthly[previous] + (monthly[following] - monthly[previous]) * f;
}

const GroundTemperatures* groundAtMainsDepth(const WeatherData& data) {
    const GroundTemperatures* best = nullptr;
    for (const GroundTemperatures& g : data.groundTemperatures) {
        if (best == nullptr || std::fabs(g.depth - mainsBurialDepth) < std::fabs(best->depth - mainsBurialDepth)) {
            best = &g;
        }
    }
    return best;
}

}  // namespace tervalo::weather
