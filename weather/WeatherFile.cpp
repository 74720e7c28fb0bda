#include "weather/WeatherFile.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "weather/WeatherText.h"

namespace tervalo::weather {

namespace {

// Barometric formula of the standard atmosphere (ISO 2533) below 11 km.
constexpr double seaLevelPressure = 101325.0;      // Pa
constexpr double lapseRateOverTemperature = 2.25577e-5;  // 0.0065 K/m / 288.15 K, 1/m
constexpr double barometricExponent = 5.25588;

using ::tervalo::text::maximumLineLength;
// The whole file is read into memory, at most this much of it: a year of
// minute records takes some 100 MiB.
constexpr std::size_t maximumFileSize = std::size_t{1} << 29;
constexpr std::size_t readChunkSize = std::size_t{1} << 16;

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

ReadStatus readWeatherText(std::istream& in, const std::string& name, std::string& content) {
    content.clear();
    std::vector<char> chunk(readChunkSize);
    std::size_t lineStart = 0;  // where the line being read starts in content
    int lines = 1;              // line number of that line
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const std::size_t before = content.size();
        content.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
        bool tooLong = false;
        for (std::size_t i = before; i < content.size() && !tooLong; ++i) {
            if (content[i] == '\n') {
                tooLong = i - lineStart > maximumLineLength;
                if (!tooLong) {
                    ++lines;
                    lineStart = i + 1;
                }
            }
        }
        ReadStatus status;
        status.ok = false;
        if (tooLong || content.size() - lineStart > maximumLineLength) {
            status.message = name + ": " + ::tervalo::text::lineTooLongMessage(lines);
            return status;
        }
        if (content.size() > maximumFileSize) {
            status.message = name + ": larger than 512 MiB, more than a weather file holds";
            return status;
        }
    }
    return {};
}

ReadStatus readWeatherFile(const std::string& path, WeatherData& data) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ReadStatus status;
        status.ok = false;
        status.message = path + ": cannot open the weather file";
        return status;
    }
    std::string content;
    if (ReadStatus status = readWeatherText(in, path, content); !status.ok) {
        return status;
    }
    if (in.bad()) {
        ReadStatus status;
        status.ok = false;
        status.message = path + ": cannot read the weather file";
        return status;
    }
    return parseWeatherText(content, path, data);
}

}  // namespace tervalo::weather
