#include "weather/WeatherText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <sstream>

namespace tervalo::weather::text {

namespace {

constexpr double hoursPerDay = 24.0;
constexpr double endHourTolerance = 1e-9;  // h: ends computed as k / n of an hour

bool validUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t length = ::tervalo::text::utf8SequenceLength(s.substr(i));
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

// Linear interpolation over the gaps of one field, reached through `value`.
template <typename Access>
bool fillField(const std::vector<bool>& missing, std::vector<WeatherRecord>& records,
               Access value, int& count) {
    const std::size_t n = records.size();
    std::size_t firstGiven = n;
    for (std::size_t i = 0; i < n; ++i) {
        if (!missing[i]) {
            firstGiven = i;
            break;
        }
    }
    if (firstGiven == n) {
        return n == 0;
    }
    std::size_t lastGiven = firstGiven;
    for (std::size_t i = 0; i < n; ++i) {
        if (!missing[i]) {
            if (i > lastGiven + 1) {
                const double a = value(records[lastGiven]);
                const double b = value(records[i]);
                const double span = static_cast<double>(i - lastGiven);
                for (std::size_t k = lastGiven + 1; k < i; ++k) {
                    const double f = static_cast<double>(k - lastGiven) / span;
                    value(records[k]) = a + (b - a) * f;
                }
            }
            lastGiven = i;
        } else {
            ++count;
        }
    }
    // Before the first and after the last given value: the nearest one.
    for (std::size_t k = 0; k < firstGiven; ++k) {
        value(records[k]) = value(records[firstGiven]);
    }
    for (std::size_t k = lastGiven + 1; k < n; ++k) {
        value(records[k]) = value(records[lastGiven]);
    }
    return true;
}

}  // namespace

LineReader::LineReader(std::string_view text) : text_(text) {
    if (text_.starts_with(::tervalo::text::utf8ByteOrderMark)) {
        position_ = ::tervalo::text::utf8ByteOrderMark.size();
    }
}

bool LineReader::next(std::string_view& line) {
    if (position_ >= text_.size()) {
        return false;
    }
    const std::size_t end = text_.find('\n', position_);
    const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
    line = text_.substr(position_, stop - position_);
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    position_ = end == std::string_view::npos ? text_.size() : end + 1;
    ++lineNumber_;
    return true;
}

std::string toUtf8(std::string_view text) {
    if (validUtf8(text)) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size() * 2);
    for (char ch : text) {
        const auto c = static_cast<std::uint8_t>(ch);
        if (c < 0x80) {
            out.push_back(ch);
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string message(const std::string& name, int line, std::string_view field,
                    std::string_view problem) {
    std::ostringstream out;
    out << name << ':' << line << ": ";
    if (!field.empty()) {
        out << field << ": ";
    }
    out << problem;
    return out.str();
}

bool parseDouble(std::string_view field, double& value) {
    const std::optional<double> number = ::tervalo::text::parseFiniteNumber(field);
    if (number) {
        value = *number;
    }
    return number.has_value();
}

bool parseInt(std::string_view field, int& value) {
    field = trim(field);
    if (field.empty()) {
        return false;
    }
    const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
    return result.ec == std::errc() && result.ptr == field.data() + field.size();
}

std::string readSiteNumbers(const std::vector<std::string_view>& fields, std::span<const SiteColumn> columns,
                            WeatherSite& site, std::string_view& name) {
    struct Number {
        std::string_view name;
        double WeatherSite::*member;
        double minimum, maximum;
    };
    // In the order of SiteNumber.
    constexpr Number numbers[] = {
        {"latitude", &WeatherSite::latitude, -90.0, 90.0},
        {"longitude", &WeatherSite::longitude, -180.0, 180.0},
        {"time zone", &WeatherSite::timeZone, -12.0, 14.0},
        {"elevation", &WeatherSite::elevation, -1000.0, 9999.9},
    };
    for (const SiteColumn& column : columns) {
        const Number& n = numbers[static_cast<std::size_t>(column.number)];
        double& value = site.*n.member;
        if (!parseDouble(fields[column.index], value) || value < n.minimum || value > n.maximum) {
            name = n.name;
            std::ostringstream problem;
            problem << "'" << fields[column.index] << "' is not a number from " << n.minimum << " to "
                    << n.maximum;
            return problem.str();
        }
    }
    return {};
}

std::string sequenceProblem(const WeatherRecord& previous, const WeatherRecord& current,
                            int recordsPerHour) {
    const double interval = 1.0 / recordsPerHour;
    if (current.month == previous.month && current.day == previous.day) {
        if (std::fabs(current.endHour - (previous.endHour + interval)) <= endHourTolerance) {
            return {};
        }
    } else {
        const bool nextDayInMonth = current.month == previous.month &&
                                    current.day == previous.day + 1;
        // A leap day may be present or absent, whatever year the records give.
        const int lastDay = previous.month == 2 ? 29 : daysInMonth(2001, previous.month);
        const bool firstOfNextMonth =
            current.day == 1 && current.month == previous.month % 12 + 1 &&
            (previous.day == lastDay || (previous.month == 2 && previous.day == 28));
        const bool previousEndsDay = std::fabs(previous.endHour - hoursPerDay) <= endHourTolerance;
        const bool currentStartsDay = std::fabs(current.endHour - interval) <= endHourTolerance;
        if ((nextDayInMonth || firstOfNextMonth) && previousEndsDay && currentStartsDay) {
            return {};
        }
    }
    std::ostringstream out;
    out << "record of " << current.month << '/' << current.day << " ending at hour "
        << current.endHour << " does not follow the record of " << previous.month << '/'
        << previous.day << " ending at hour " << previous.endHour
        << " (a missing, repeated or misplaced record)";
    return out.str();
}

std::string rangeProblem(const FieldLimits& limits, double value) {
    if (value >= limits.minimum && value <= limits.maximum) {
        return {};
    }
    std::ostringstream out;
    out << value << ' ' << limits.unit << " is outside the physical range " << limits.minimum
        << " to " << limits.maximum << ' ' << limits.unit;
    return out.str();
}

std::string diffuseProblem(const MissingMarks& marks, const WeatherRecord& record) {
    if (marks.globalHorizontal.back() || marks.diffuseHorizontal.back() ||
        record.diffuseHorizontal <= record.globalHorizontal + integerRounding) {
        return {};
    }
    std::ostringstream problem;
    problem << record.diffuseHorizontal << " W/m2 is above the global horizontal irradiance "
            << record.globalHorizontal << " W/m2";
    return problem.str();
}

ReadStatus fillMissing(const std::string& name, const MissingMarks& marks, WeatherData& data) {
    struct Field {
        const std::vector<bool>* missing;
        double WeatherRecord::*member;
        int* count;
        std::string_view label;
    };
    const Field fields[] = {
        {&marks.dryBulb, &WeatherRecord::dryBulb, &data.filled.dryBulb, dryBulbLimits.field},
        {&marks.pressure, &WeatherRecord::pressure, &data.filled.pressure, pressureLimits.field},
        {&marks.globalHorizontal, &WeatherRecord::globalHorizontal, &data.filled.globalHorizontal,
         globalLimits.field},
        {&marks.beamNormal, &WeatherRecord::beamNormal, &data.filled.beamNormal, beamLimits.field},
        {&marks.diffuseHorizontal, &WeatherRecord::diffuseHorizontal,
         &data.filled.diffuseHorizontal, diffuseLimits.field},
    };
    for (const Field& f : fields) {
        auto access = [&f](WeatherRecord& r) -> double& { return r.*(f.member); };
        if (!fillField(*f.missing, data.records, access, *f.count)) {
            if (f.member == &WeatherRecord::pressure) {
                // No pressure at all: the standard atmosphere at the station's elevation.
                for (WeatherRecord& r : data.records) {
                    r.pressure = standardPressure(data.site.elevation);
                }
                data.filled.pressure = static_cast<int>(data.records.size());
                continue;
            }
            if (f.member == &WeatherRecord::beamNormal) {
                data.filled.beamNormal = static_cast<int>(data.records.size());
                continue;  // not used by the series
            }
            ReadStatus status;
            status.ok = false;
            status.message = name + ": " + std::string(f.label) + ": every value is missing";
            return status;
        }
    }
    for (WeatherRecord& r : data.records) {
        if (r.diffuseHorizontal > r.globalHorizontal) {
            r.diffuseHorizontal = r.globalHorizontal;
        }
    }
    return {};
}

}  // namespace tervalo::weather::text
