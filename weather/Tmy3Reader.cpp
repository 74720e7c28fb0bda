// TMY3 CSV files (NSRDB typical meteorological years): a first line
//   station number,"name",state,time zone,latitude,longitude,elevation
// a second line of column titles starting "Date (MM/DD/YYYY),Time (HH:MM)",
// then 8,760 hourly records, dated MM/DD/YYYY and timed HH:MM from 01:00 to
// 24:00 local standard time, each closing the hour that ends then. Columns
// (0-based): 4 GHI, 7 DNI, 10 DHI (Wh/m2), 31 dry bulb (degC), 40 pressure
// (mbar), 61 albedo. Missing values are written -9900.
#include <cmath>
#include <sstream>
#include <string>

#include "weather/WeatherFile.h"
#include "weather/WeatherText.h"

namespace tervalo::weather {

namespace {

constexpr std::string_view dateTitle = "Date (MM/DD/YYYY)";
constexpr double missingCode = -9900.0;
constexpr double pascalsPerMillibar = 100.0;

struct Column {
    int index;
    std::string_view name;
};
constexpr Column dateColumn{0, "date"};
constexpr Column timeColumn{1, "time"};
constexpr Column globalColumn{4, text::globalLimits.field};
constexpr Column beamColumn{7, text::beamLimits.field};
constexpr Column diffuseColumn{10, text::diffuseLimits.field};
constexpr Column dryBulbColumn{31, text::dryBulbLimits.field};
constexpr Column pressureColumn{40, text::pressureLimits.field};
constexpr Column albedoColumn{61, "albedo"};
constexpr int minimumColumns = 62;

ReadStatus failure(std::string message) {
    ReadStatus status;
    status.ok = false;
    status.message = std::move(message);
    return status;
}

// "MM/DD/YYYY"
bool parseDate(std::string_view field, WeatherRecord& r) {
    const std::size_t a = field.find('/');
    const std::size_t b = a == std::string_view::npos ? a : field.find('/', a + 1);
    if (b == std::string_view::npos) {
        return false;
    }
    return text::parseInt(field.substr(0, a), r.month) &&
           text::parseInt(field.substr(a + 1, b - a - 1), r.day) &&
           text::parseInt(field.substr(b + 1), r.year) && r.month >= 1 && r.month <= 12 &&
           r.year >= 1583 && r.year <= 9999 && r.day >= 1 &&
           (r.day <= daysInMonth(r.year, r.month) || (r.month == 2 && r.day == 29));
}

// "HH:MM", 01:00 to 24:00 on the hour.
bool parseTime(std::string_view field, int& hour) {
    const std::size_t colon = field.find(':');
    int minute = 0;
    return colon != std::string_view::npos && text::parseInt(field.substr(0, colon), hour) &&
           text::parseInt(field.substr(colon + 1), minute) && hour >= 1 && hour <= 24 &&
           minute == 0;
}

}  // namespace

ReadStatus parseTmy3(std::string_view content, const std::string& name, WeatherData& data) {
    data = WeatherData{};
    data.path = name;
    data.format = WeatherFormat::tmy3;
    data.recordsPerHour = 1;
    text::LineReader lines(content);
    std::string_view line;

    if (!lines.next(line)) {
        return failure(text::message(name, 1, "", "the file is empty"));
    }
    std::vector<std::string_view> fields;
    text::splitCsvLine(line, fields);
    if (fields.size() < 7) {
        return failure(text::message(name, 1, "station line",
                                     "expected 7 fields (number, name, state, time zone, latitude, "
                                     "longitude, elevation), found " +
                                         std::to_string(fields.size())));
    }
    data.site.stationId = text::toUtf8(fields[0]);
    data.site.name = text::toUtf8(fields[1]);
    data.site.region = text::toUtf8(fields[2]);
    data.site.country = "";
    constexpr text::SiteColumn siteColumns[] = {
        {3, text::SiteNumber::timeZone},
        {4, text::SiteNumber::latitude},
        {5, text::SiteNumber::longitude},
        {6, text::SiteNumber::elevation},
    };
    std::string_view number;
    if (const std::string problem = text::readSiteNumbers(fields, siteColumns, data.site, number);
        !problem.empty()) {
        return failure(text::message(name, 1, number, problem));
    }
    if (!lines.next(line) || line.substr(0, dateTitle.size()) != dateTitle) {
        return failure(text::message(name, 2, "", "not a TMY3 file: the second line does not start with '" +
                                                       std::string(dateTitle) + "'"));
    }
    text::splitCsvLine(line, fields);
    const std::size_t columns = fields.size();
    if (columns < minimumColumns) {
        return failure(text::message(name, 2, "", "expected at least " + std::to_string(minimumColumns) +
                                                      " column titles, found " + std::to_string(columns)));
    }

    text::MissingMarks marks;
    while (lines.next(line)) {
        const int lineNumber = lines.lineNumber();
        if (line.find_first_not_of(" \t\r") == std::string_view::npos) {
            continue;
        }
        text::splitCsvLine(line, fields);
        if (fields.size() != columns) {
            return failure(text::message(name, lineNumber, "",
                                         "expected " + std::to_string(columns) + " fields, found " +
                                             std::to_string(fields.size()) +
                                             " (a truncated or damaged record)"));
        }
        WeatherRecord r;
        int hour = 0;
        if (!parseDate(fields[dateColumn.index], r)) {
            return failure(text::message(name, lineNumber, dateColumn.name,
                                         "'" + std::string(fields[dateColumn.index]) +
                                             "' is not a date MM/DD/YYYY"));
        }
        if (!parseTime(fields[timeColumn.index], hour)) {
            return failure(text::message(name, lineNumber, timeColumn.name,
                                         "'" + std::string(fields[timeColumn.index]) +
                                             "' is not an hour 01:00 to 24:00"));
        }
        r.endHour = hour;

        struct ValueColumn {
            const Column* column;
            double WeatherRecord::*member;
            double scale;
            const text::FieldLimits* limits;
            std::vector<bool>* marks;
        };
        const ValueColumn valueColumns[] = {
            {&dryBulbColumn, &WeatherRecord::dryBulb, 1.0, &text::dryBulbLimits, &marks.dryBulb},
            {&pressureColumn, &WeatherRecord::pressure, pascalsPerMillibar, &text::pressureLimits,
             &marks.pressure},
            {&globalColumn, &WeatherRecord::globalHorizontal, 1.0, &text::globalLimits,
             &marks.globalHorizontal},
            {&beamColumn, &WeatherRecord::beamNormal, 1.0, &text::beamLimits, &marks.beamNormal},
            {&diffuseColumn, &WeatherRecord::diffuseHorizontal, 1.0, &text::diffuseLimits,
             &marks.diffuseHorizontal},
        };
        for (const ValueColumn& c : valueColumns) {
            double value = 0.0;
            if (!text::parseDouble(fields[c.column->index], value)) {
                return failure(text::message(name, lineNumber, c.column->name,
                                             "'" + std::string(fields[c.column->index]) +
                                                 "' is not a number"));
            }
            const bool missing = value == missingCode;
            if (!missing) {
                value *= c.scale;
                const std::string problem = text::rangeProblem(*c.limits, value);
                if (!problem.empty()) {
                    return failure(text::message(name, lineNumber, c.column->name, problem));
                }
                r.*(c.member) = value;
            }
            c.marks->push_back(missing);
        }
        if (const std::string problem = text::diffuseProblem(marks, r); !problem.empty()) {
            return failure(text::message(name, lineNumber, diffuseColumn.name, problem));
        }
        double albedo = 0.0;
        if (text::parseDouble(fields[albedoColumn.index], albedo) && albedo > 0.0 && albedo < 1.0) {
            r.albedo = albedo;
        }
        if (!data.records.empty()) {
            const std::string problem = text::sequenceProblem(data.records.back(), r, 1);
            if (!problem.empty()) {
                return failure(text::message(name, lineNumber, "", problem));
            }
        } else if (r.month != 1 || r.day != 1 || hour != 1) {
            return failure(text::message(name, lineNumber, "",
                                         "a TMY3 year starts on 01/01 at 01:00"));
        }
        data.records.push_back(r);
    }
    if (data.records.empty()) {
        return failure(text::message(name, lines.lineNumber(), "", "the file has no records"));
    }
    const WeatherRecord& last = data.records.back();
    if (last.month != 12 || last.day != 31 || last.endHour != 24.0) {
        std::ostringstream problem;
        problem << "the file ends with the record of " << last.month << '/' << last.day << ' '
                << last.endHour << ":00, before 12/31 24:00 (a truncated file)";
        return failure(text::message(name, lines.lineNumber(), "", problem.str()));
    }
    return text::fillMissing(name, marks, data);
}

}  // namespace tervalo::weather
