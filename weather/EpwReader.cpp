// EPW weather files: eight header lines, then one record per
// interval. The header lines read here:
//   LOCATION,city,region,country,source,WMO,latitude,longitude,time zone,elevation
//   GROUND TEMPERATURES,n,{depth,conductivity,density,specific heat,12 monthly means} x n
//   DATA PERIODS,n,records per hour,name,start weekday,start M/D,end M/D
// and the record fields (0-based): 0 year, 1 month, 2 day, 3 hour 1-24
// (the interval ends at that hour), 4 minute, 6 dry bulb (degC), 9 station
// pressure (Pa), 13 global horizontal, 14 direct normal, 15 diffuse
// horizontal (Wh/m2 over the interval), 32 albedo. Missing-value codes:
// 99.9 dry bulb, 999999 pressure, 9999 irradiance, 999 albedo.
#include <cmath>
#include <sstream>
#include <string>

#include "weather/WeatherFile.h"
#include "weather/WeatherText.h"

namespace tervalo::weather {

namespace {

constexpr int minimumRecordFields = 32;  // older writers stop after the snow fields
constexpr int maximumRecordFields = 35;
constexpr int albedoField = 32;
constexpr int monthsPerYear = 12;
constexpr int groundFieldsPerDepth = 16;  // depth, three soil properties, twelve months

constexpr double missingDryBulb = 99.9;
constexpr double missingPressure = 999999.0;
constexpr double missingIrradiance = 9999.0;
constexpr double missingAlbedo = 999.0;

struct EpwField {
    int index;
    std::string_view name;
};
constexpr EpwField yearField{0, "year"};
constexpr EpwField monthField{1, "month"};
constexpr EpwField dayField{2, "day"};
constexpr EpwField hourField{3, "hour"};
constexpr EpwField minuteField{4, "minute"};
constexpr EpwField dryBulbField{6, text::dryBulbLimits.field};
constexpr EpwField pressureField{9, text::pressureLimits.field};
constexpr EpwField globalField{13, text::globalLimits.field};
constexpr EpwField beamField{14, text::beamLimits.field};
constexpr EpwField diffuseField{15, text::diffuseLimits.field};

ReadStatus failure(std::string message) {
    ReadStatus status;
    status.ok = false;
    status.message = std::move(message);
    return status;
}

// Month and day of a "M/D" or "M/D/YYYY" date of the DATA PERIODS line.
bool parseMonthDay(std::string_view field, int& month, int& day) {
    const std::size_t slash = field.find('/');
    if (slash == std::string_view::npos) {
        return false;
    }
    const std::size_t yearSlash = field.find('/', slash + 1);
    const std::string_view dayText = field.substr(slash + 1, yearSlash == std::string_view::npos
                                                                 ? std::string_view::npos
                                                                 : yearSlash - slash - 1);
    return text::parseInt(field.substr(0, slash), month) && text::parseInt(dayText, day) &&
           month >= 1 && month <= monthsPerYear && day >= 1 && day <= 31;
}

}  // namespace

ReadStatus parseEpw(std::string_view content, const std::string& name, WeatherData& data) {
    data = WeatherData{};
    data.path = name;
    data.format = WeatherFormat::epw;
    text::LineReader lines(content);
    std::string_view line;

    if (!lines.next(line)) {
        return failure(text::message(name, 1, "", "the file is empty"));
    }
    std::vector<std::string_view> fields;
    text::splitCsvLine(line, fields);
    if (fields.empty() || fields[0] != "LOCATION") {
        return failure(text::message(name, lines.lineNumber(), "",
                                     "not an EPW file: the first line is not LOCATION"));
    }
    if (fields.size() < 10) {
        return failure(text::message(name, lines.lineNumber(), "LOCATION",
                                     "expected 10 fields, found " + std::to_string(fields.size())));
    }
    data.site.name = text::toUtf8(fields[1]);
    data.site.region = text::toUtf8(fields[2]);
    data.site.country = text::toUtf8(fields[3]);
    data.site.stationId = text::toUtf8(fields[5]);
    constexpr text::SiteColumn locationColumns[] = {
        {6, text::SiteNumber::latitude},
        {7, text::SiteNumber::longitude},
        {8, text::SiteNumber::timeZone},
        {9, text::SiteNumber::elevation},
    };
    std::string_view number;
    if (const std::string problem = text::readSiteNumbers(fields, locationColumns, data.site, number);
        !problem.empty()) {
        return failure(text::message(name, lines.lineNumber(), "LOCATION " + std::string(number), problem));
    }

    // Header lines up to DATA PERIODS.
    int startMonth = 1, startDay = 1, endMonth = 12, endDay = 31;
    bool dataPeriods = false;
    while (!dataPeriods && lines.next(line)) {
        text::splitCsvLine(line, fields);
        const int lineNumber = lines.lineNumber();
        if (fields.empty()) {
            continue;
        }
        if (fields[0] == "GROUND TEMPERATURES") {
            int depths = 0;
            if (fields.size() < 2 || !text::parseInt(fields[1], depths) || depths < 0 ||
                fields.size() < 2 + static_cast<std::size_t>(depths) * groundFieldsPerDepth) {
                return failure(text::message(name, lineNumber, "GROUND TEMPERATURES",
                                             "expected a count of depths and 16 fields per depth"));
            }
            for (int k = 0; k < depths; ++k) {
                const std::size_t base = 2 + static_cast<std::size_t>(k) * groundFieldsPerDepth;
                GroundTemperatures ground;
                bool ok = text::parseDouble(fields[base], ground.depth);
                for (int m = 0; m < monthsPerYear && ok; ++m) {
                    ok = text::parseDouble(fields[base + 4 + m], ground.monthly[m]) &&
                         ground.monthly[m] > text::dryBulbLimits.minimum &&
                         ground.monthly[m] < text::dryBulbLimits.maximum;
                }
                if (!ok) {
                    return failure(text::message(
                        name, lineNumber, "GROUND TEMPERATURES",
                        "depth " + std::to_string(k + 1) + " has a value that is not a temperature"));
                }
                data.groundTemperatures.push_back(ground);
            }
        } else if (fields[0] == "DATA PERIODS") {
            int periods = 0;
            if (fields.size() < 7 || !text::parseInt(fields[1], periods) || periods < 1 ||
                !text::parseInt(fields[2], data.recordsPerHour) || data.recordsPerHour < 1 ||
                data.recordsPerHour > 60 || 60 % data.recordsPerHour != 0 ||
                !parseMonthDay(fields[5], startMonth, startDay) ||
                !parseMonthDay(fields[6], endMonth, endDay)) {
                return failure(text::message(
                    name, lineNumber, "DATA PERIODS",
                    "expected count, records per hour (a divisor of 60), name, weekday, start M/D, end M/D"));
            }
            if (periods > 1) {
                // Several periods follow one another; the last one ends the data.
                const std::size_t last = 3 + static_cast<std::size_t>(periods - 1) * 4;
                if (fields.size() < last + 4 || !parseMonthDay(fields[last + 3], endMonth, endDay)) {
                    return failure(text::message(name, lineNumber, "DATA PERIODS",
                                                 "expected 4 fields per period"));
                }
            }
            dataPeriods = true;
        } else if (!fields[0].empty() && fields[0].front() >= '0' && fields[0].front() <= '9') {
            break;  // a record before any DATA PERIODS line
        }
    }
    if (!dataPeriods) {
        return failure(text::message(name, lines.lineNumber(), "",
                                     "not an EPW file: no DATA PERIODS line before the records"));
    }

    text::MissingMarks marks;
    const int n = data.recordsPerHour;
    int fieldCount = 0;
    while (lines.next(line)) {
        const int lineNumber = lines.lineNumber();
        if (line.find_first_not_of(" \t\r") == std::string_view::npos) {
            continue;  // trailing blank lines
        }
        text::splitCsvLine(line, fields);
        const int count = static_cast<int>(fields.size());
        if (fieldCount == 0) {
            fieldCount = count;
        }
        if (count < minimumRecordFields || count > maximumRecordFields || count != fieldCount) {
            std::ostringstream problem;
            problem << "expected " << (fieldCount >= minimumRecordFields && fieldCount <= maximumRecordFields
                                           ? fieldCount
                                           : maximumRecordFields)
                    << " fields, found " << count << " (a truncated or damaged record)";
            return failure(text::message(name, lineNumber, "", problem.str()));
        }
        WeatherRecord r;
        int hour = 0, minute = 0;
        auto intField = [&](const EpwField& f, int& value, int minimum, int maximum) {
            return text::parseInt(fields[f.index], value) && value >= minimum && value <= maximum;
        };
        const struct {
            const EpwField* field;
            int* value;
            int minimum, maximum;
        } dateFields[] = {{&yearField, &r.year, 1583, 9999},
                          {&monthField, &r.month, 1, 12},
                          {&dayField, &r.day, 1, 31},
                          {&hourField, &hour, 1, 24},
                          {&minuteField, &minute, 0, 60}};
        for (const auto& f : dateFields) {
            if (!intField(*f.field, *f.value, f.minimum, f.maximum)) {
                std::ostringstream problem;
                problem << "'" << fields[f.field->index] << "' is not a whole number from "
                        << f.minimum << " to " << f.maximum;
                return failure(text::message(name, lineNumber, f.field->name, problem.str()));
            }
        }
        if (r.day > daysInMonth(r.year, r.month) && !(r.month == 2 && r.day == 29)) {
            return failure(text::message(name, lineNumber, "day",
                                         std::to_string(r.month) + "/" + std::to_string(r.day) +
                                             " is not a date"));
        }
        const int position = static_cast<int>(data.records.size()) % n;
        r.endHour = (hour - 1) + static_cast<double>(position + 1) / n;

        struct ValueField {
            const EpwField* field;
            double WeatherRecord::*member;
            double missingCode;
            const text::FieldLimits* limits;
            std::vector<bool>* marks;
        };
        const ValueField valueFields[] = {
            {&dryBulbField, &WeatherRecord::dryBulb, missingDryBulb, &text::dryBulbLimits, &marks.dryBulb},
            {&pressureField, &WeatherRecord::pressure, missingPressure, &text::pressureLimits, &marks.pressure},
            {&globalField, &WeatherRecord::globalHorizontal, missingIrradiance, &text::globalLimits,
             &marks.globalHorizontal},
            {&beamField, &WeatherRecord::beamNormal, missingIrradiance, &text::beamLimits, &marks.beamNormal},
            {&diffuseField, &WeatherRecord::diffuseHorizontal, missingIrradiance, &text::diffuseLimits,
             &marks.diffuseHorizontal},
        };
        for (const ValueField& f : valueFields) {
            double value = 0.0;
            if (!text::parseDouble(fields[f.field->index], value)) {
                return failure(text::message(name, lineNumber, f.field->name,
                                             "'" + std::string(fields[f.field->index]) +
                                                 "' is not a number"));
            }
            const bool missing = value >= f.missingCode;
            if (!missing) {
                const std::string problem = text::rangeProblem(*f.limits, value);
                if (!problem.empty()) {
                    return failure(text::message(name, lineNumber, f.field->name, problem));
                }
                r.*(f.member) = value;
            }
            f.marks->push_back(missing);
        }
        if (const std::string problem = text::diffuseProblem(marks, r); !problem.empty()) {
            return failure(text::message(name, lineNumber, diffuseField.name, problem));
        }
        if (count > albedoField) {
            double albedo = 0.0;
            if (text::parseDouble(fields[albedoField], albedo) && albedo > 0.0 && albedo < 1.0 &&
                albedo < missingAlbedo) {
                r.albedo = albedo;
            }
        }
        if (!data.records.empty()) {
            const std::string problem = text::sequenceProblem(data.records.back(), r, n);
            if (!problem.empty()) {
                return failure(text::message(name, lineNumber, "", problem));
            }
        } else if (r.month != startMonth || r.day != startDay || position != 0 || hour != 1) {
            std::ostringstream problem;
            problem << "the first record is " << r.month << '/' << r.day << " hour " << hour
                    << ", not the start of the data period " << startMonth << '/' << startDay
                    << " hour 1";
            return failure(text::message(name, lineNumber, "", problem.str()));
        }
        data.records.push_back(r);
    }
    if (data.records.empty()) {
        return failure(text::message(name, lines.lineNumber(), "", "the file has no records"));
    }
    const WeatherRecord& last = data.records.back();
    if (last.month != endMonth || last.day != endDay || std::fabs(last.endHour - 24.0) > 1e-9) {
        std::ostringstream problem;
        problem << "the file ends with the record of " << last.month << '/' << last.day
                << " ending at hour " << last.endHour << ", before the end of the data period "
                << endMonth << '/' << endDay << " hour 24 (a truncated file)";
        return failure(text::message(name, lines.lineNumber(), "", problem.str()));
    }
    return text::fillMissing(name, marks, data);
}

}  // namespace tervalo::weather
