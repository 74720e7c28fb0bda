// A weather file as read: the site, the ground temperatures and the records,
// in the file's own calendar and local standard time.
//
// Time convention, the same for every format: a record closes an interval of
// 1 / recordsPerHour hours that ends at `endHour` of its date. Irradiances are
// the mean over that interval (for an hourly file, the hour's energy in Wh/m2
// read as W/m2); temperature and pressure are values at the interval's end.
// Each record keeps the year it gives, which in a typical year changes from
// month to month.
//
// Missing values (the files' codes 99.9, 9999, 999999, -9900 ...) of the
// fields the series use are filled by linear interpolation in record order
// between the nearest given values of the same field, and counted.
#pragma once

#include <array>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace tervalo::weather {

enum class WeatherFormat { epw, tmy3 };

// Where the station stands.
struct WeatherSite {
    std::string name;        // station or city, UTF-8
    std::string region;      // state or province, UTF-8, may be empty
    std::string country;     // UTF-8, may be empty
    std::string stationId;   // WMO or USAF number as written
    double latitude = 0.0;   // degrees north
    double longitude = 0.0;  // degrees east
    double timeZone = 0.0;   // hours ahead of UTC of the local standard time
    double elevation = 0.0;  // above sea level, m
};

// Monthly mean ground temperatures at one depth.
struct GroundTemperatures {
    double depth = 0.0;                  // below the surface, m
    std::array<double, 12> monthly{};    // January to December, degC
};

// One record of the file.
struct WeatherRecord {
    int year = 0;                    // calendar year as the record gives it
    int month = 0;                   // 1 to 12
    int day = 0;                     // 1 to 31
    double endHour = 0.0;            // local standard time at which the interval ends, h, above 0, at most 24
    double dryBulb = 0.0;            // air temperature at the end of the interval, degC
    double pressure = 0.0;           // station pressure at the end of the interval, Pa
    double globalHorizontal = 0.0;   // mean global horizontal irradiance over the interval, W/m2
    double beamNormal = 0.0;         // mean direct normal irradiance over the interval, W/m2
    double diffuseHorizontal = 0.0;  // mean diffuse horizontal irradiance over the interval, W/m2
    double albedo = -1.0;            // ground reflectance, 0 to 1; negative when the file gives none
};

// How many values of each field were missing and filled.
struct FilledValues {
    int dryBulb = 0;
    int pressure = 0;
    int globalHorizontal = 0;
    int beamNormal = 0;
    int diffuseHorizontal = 0;
};

struct WeatherData {
    std::string path;                                      // the file as named by the user
    WeatherFormat format = WeatherFormat::epw;
    WeatherSite site;
    int recordsPerHour = 1;                                // 1 for an hourly file
    std::vector<GroundTemperatures> groundTemperatures;    // shallowest first; empty when not given
    std::vector<WeatherRecord> records;                    // in file order
    FilledValues filled;                                   // missing values that were interpolated
};

// Result of reading: on failure, one message naming the file, the line and the field.
struct ReadStatus {
    bool ok = true;
    std::string message;
};

// Reads an EPW or a TMY3 CSV file, recognised from its first two lines.
ReadStatus readWeatherFile(const std::string& path, WeatherData& data);

// The whole text of a weather file from `in`, for parseWeatherText; a line
// over 1 MiB or a text over 512 MiB is refused as soon as it is read, so that
// a device or a binary file fails at once. A failed read shows on `in`.
ReadStatus readWeatherText(std::istream& in, const std::string& name, std::string& content);

// Parses the text of a file; `name` stands for the file in messages.
ReadStatus parseWeatherText(std::string_view text, const std::string& name, WeatherData& data);
ReadStatus parseEpw(std::string_view text, const std::string& name, WeatherData& data);
ReadStatus parseTmy3(std::string_view text, const std::string& name, WeatherData& data);

// Number of days in a month of the proleptic Gregorian calendar.
int daysInMonth(int year, int month);

// Mean air pressure of the standard atmosphere at an elevation, Pa.
double standardPressure(double elevation);

}  // namespace tervalo::weather
