// Pieces the weather readers share: lines of a text in memory, numbers,
// messages that name file, line and field, and the checks every format makes
// on its records. Trimming and the fields of a comma-separated line are
// those of every reader, from text/.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/Text.h"
#include "weather/WeatherFile.h"

namespace tervalo::weather::text {

using ::tervalo::text::splitCsvLine;
using ::tervalo::text::trim;

// Walks through text line by line, counting lines from 1; accepts LF and
// CRLF endings and skips a UTF-8 byte-order mark.
class LineReader {
public:
    explicit LineReader(std::string_view text);
    bool next(std::string_view& line);  // false at the end of the text
    int lineNumber() const { return lineNumber_; }

private:
    std::string_view text_;
    std::size_t position_ = 0;
    int lineNumber_ = 0;
};

// Header text in any 8-bit encoding as UTF-8: kept when it is valid UTF-8,
// otherwise read as Latin-1.
std::string toUtf8(std::string_view text);

// "name:line: field: problem"
std::string message(const std::string& name, int line, std::string_view field,
                    std::string_view problem);

// A finite decimal number by the grammar of every reader (text/'s
// parseFiniteNumber); `value` is left as it was when the field is none.
bool parseDouble(std::string_view field, double& value);
bool parseInt(std::string_view field, int& value);

// The numbers of the site on a format's header line, and where they stand.
enum class SiteNumber { latitude, longitude, timeZone, elevation };
struct SiteColumn {
    std::size_t index;  // field of the header line, from 0
    SiteNumber number;
};

// Reads the site's numbers from the fields of its header line, in the order
// of `columns`, each within its range (latitude -90 to 90 degrees, longitude
// -180 to 180, time zone -12 to 14 h, elevation -1000 to 9999.9 m). Empty
// when all read; else the first one's problem ("'x' is not a number from a
// to b"), with `name` set to its name ("latitude").
std::string readSiteNumbers(const std::vector<std::string_view>& fields, std::span<const SiteColumn> columns,
                            WeatherSite& site, std::string_view& name);

// Checks the record just appended against the one before it: the same date
// and a later end within the day, or the first interval of the next calendar
// day. Years may differ (typical years). An empty string when in order.
std::string sequenceProblem(const WeatherRecord& previous, const WeatherRecord& current,
                            int recordsPerHour);

// A value out of the physical range of its field; empty when within.
struct FieldLimits {
    std::string_view field;  // name in messages
    double minimum;
    double maximum;
    std::string_view unit;
};
std::string rangeProblem(const FieldLimits& limits, double value);

inline constexpr FieldLimits dryBulbLimits{"dry bulb temperature", -90.0, 70.0, "degC"};
inline constexpr FieldLimits pressureLimits{"station pressure", 31000.0, 120000.0, "Pa"};
inline constexpr FieldLimits globalLimits{"global horizontal irradiance", 0.0, 2000.0, "W/m2"};
inline constexpr FieldLimits beamLimits{"direct normal irradiance", 0.0, 2000.0, "W/m2"};
inline constexpr FieldLimits diffuseLimits{"diffuse horizontal irradiance", 0.0, 2000.0, "W/m2"};

// Integer values are rounded to 1 W/m2 each: a diffuse up to this much above
// the global is rounding, and is set to the global.
inline constexpr double integerRounding = 1.0;  // W/m2

// Marks of missing values while reading; filled afterwards.
struct MissingMarks {
    std::vector<bool> dryBulb, pressure, globalHorizontal, beamNormal, diffuseHorizontal;
};

// A diffuse above the global of the record just read, both given, by more
// than integerRounding: "x W/m2 is above the global horizontal irradiance y
// W/m2"; empty otherwise.
std::string diffuseProblem(const MissingMarks& marks, const WeatherRecord& record);

// Fills the marked values by linear interpolation between the nearest given
// values of the same field, counts them, then lowers a diffuse above its
// global to the global. Without any pressure, the standard atmosphere at the
// site's elevation stands in; without any direct normal, it stays 0 (the
// series derive the beam from global and diffuse). Fails, naming the field,
// when the dry bulb, global or diffuse has no value at all.
ReadStatus fillMissing(const std::string& name, const MissingMarks& marks, WeatherData& data);

}  // namespace tervalo::weather::text
