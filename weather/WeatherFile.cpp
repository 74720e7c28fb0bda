#include "weather/WeatherFile.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

#include "weather/WeatherText.h"

namespace tervalo::weather {

namespace {

// Barometric formula of the standard atmosphere (ISO 2533) below 11 km.
constexpr double seaLevelPressure = 101325.0;      // Pa
constexpr double lapseRateOverTemperature = 2.25577e-5;  // 0.0065 K/m / 288.15 K, 1/m
constexpr double barometricExponent = 5.25588;

}  // namespace

int daysInMonth(int year, int month) {
    constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

double standardPressure(double elevation) {
    return seaLevelPressure * std::pow(1.0 - lapseRateOverTemperature * elevation, barometricExponent);
}

ReadStatus parseWeatherText(std::string_view content, const std::string& name, WeatherData& data) {
    text::LineReader lines(content);
    std::string_view first, second;
    lines.next(first);
    lines.next(second);
    if (first.substr(0, 9) == "LOCATION,") {
        return parseEpw(content, name, data);
    }
    if (second.substr(0, 17) == "Date (MM/DD/YYYY)") {
        return parseTmy3(content, name, data);
    }
    ReadStatus status;
    status.ok = false;
    status.message = text::message(name, 1, "",
                                   "not an EPW file (first line LOCATION,...) nor a TMY3 CSV "
                                   "file (second line Date (MM/DD/YYYY),...)");
    return status;
}

ReadStatus readWeatherFile(const std::string& path, WeatherData& data) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ReadStatus status;
        status.ok = false;
        status.message = path + ": cannot open the weather file";
        return status;
    }
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parseWeatherText(content, path, data);
}

}  // namespace tervalo::weather
