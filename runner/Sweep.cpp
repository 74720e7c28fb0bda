#include "runner/Sweep.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

#include "runner/ParameterSettings.h"
#include "runner/ReferenceYear.h"
#include "runner/Text.h"
#include "text/Text.h"

namespace tervalo::runner {

namespace {

constexpr std::string_view nameColumn = "name";
constexpr std::string_view variantPrefix = "v";
constexpr char valueSeparator = ',';
constexpr char rangeSeparator = ':';
constexpr char listSeparator = ';';  // between values that hold commas
constexpr long maximumAxisValues = 1'000'000;       // values of one axis, at most
constexpr long maximumVariants = 1'000'000'000;     // variants of a plan, at most
constexpr int maximumSignificantDigits = 18;        // that a decimal of a range may have

// ---- the run-level settings -------------------------------------------------

Status number(std::string_view text, double& value) {
    const std::optional<double> parsed = parseFiniteNumber(text);
    if (!parsed) {
        return Status::badInput("'" + std::string(trim(text)) + "' is not a finite number");
    }
    value = *parsed;
    return Status::success();
}

// A site value: the reference year's, and the weather file's override.
template <double Site::*field>
Status applySite(std::string_view text, RunCase& run) {
    Status status = number(text, run.site.*field);
    if (status.ok()) {
        if constexpr (field == &Site::latitude) {
            run.weatherSite.latitude = run.site.latitude;
        } else if constexpr (field == &Site::longitude) {
            run.weatherSite.longitude = run.site.longitude;
        } else if constexpr (field == &Site::collectorTilt) {
            run.weatherPlane.tilt = run.site.collectorTilt;
        } else {
            run.weatherPlane.azimuth = run.site.collectorAzimuth;
        }
    }
    return status;
}

Status applyWeather(std::string_view text, RunCase& run) {
    text = trim(text);
    if (text.empty()) {
        return Status::badInput("the weather file name is empty");
    }
    run.weatherPath = std::string(text);
    return Status::success();
}

std::string showWeather(const RunCase& run) { return run.weatherPath; }

Status applySky(std::string_view text, RunCase& run) {
    if (!weather::parseSkyModel(trim(text), run.weatherPlane.sky)) {
        return Status::badInput("'" + std::string(trim(text)) + "': expected isotropic, hdkr or perez");
    }
    return Status::success();
}

std::string showSky(const RunCase& run) { return std::string(weather::skyModelName(run.weatherPlane.sky)); }

Status applyAlbedo(std::string_view text, RunCase& run) {
    double albedo = 0.0;
    Status status = number(text, albedo);
    if (status.ok() && (albedo < 0.0 || albedo > 1.0)) {
        status = Status::badInput(roundTrip(albedo) + ": must be a ground reflectance between 0 and 1");
    }
    if (status.ok()) {
        run.weatherPlane.albedo = albedo;
    }
    return status;
}

std::string showAlbedo(const RunCase& run) {
    return run.weatherPlane.albedo ? roundTrip(*run.weatherPlane.albedo) : std::string();
}

template <double Site::*field>
std::string showSite(const RunCase& run) {
    return roundTrip(run.site.*field);
}

Status applyInput(std::string_view text, RunCase& run) {
    text = trim(text);
    if (text.empty()) {
        return Status::badInput("the input file name is empty");
    }
    run.inputPath = std::string(text);
    return Status::success();
}

std::string showInput(const RunCase& run) { return run.inputPath; }

Status applyInputStep(std::string_view text, RunCase& run) {
    double seconds = 0.0;
    Status status = number(text, seconds);
    if (!status.ok()) {
        return status;
    }
    const long whole = static_cast<long>(seconds);
    if (seconds <= 0.0 || seconds > static_cast<double>(std::numeric_limits<int>::max()) ||
        static_cast<double>(whole) != seconds || whole % stepSeconds != 0) {
        return Status::badInput("'" + std::string(trim(text)) +
                                "' is not a positive multiple of 60 seconds, the model step");
    }
    run.inputStepSeconds = whole;
    return Status::success();
}

std::string showInputStep(const RunCase& run) { return std::to_string(run.inputStepSeconds); }

template <std::string BuildingDrawOptions::*field>
Status applyBuildingText(std::string_view text, RunCase& run) {
    run.building.*field = std::string(trim(text));
    return Status::success();
}

template <std::string BuildingDrawOptions::*field>
std::string showBuildingText(const RunCase& run) {
    return run.building.*field;
}

Status applyDwellingValues(std::string_view text, std::string_view name, std::string& target) {
    loads::DwellingTypeValues values{};
    const std::string quoted = std::string(trim(text));
    Status status = parseDwellingTypeValues(quoted, name, "", values);
    if (!status.ok()) {
        return status;
    }
    target = quoted;
    return Status::success();
}

Status applyDwellings(std::string_view text, RunCase& run) {
    return applyDwellingValues(text, dwellingsName, run.building.dwellings);
}

Status applyOccupants(std::string_view text, RunCase& run) {
    return applyDwellingValues(text, occupantsName, run.building.occupants);
}

Status applyLitresPerPerson(std::string_view text, RunCase& run) {
    return number(text, run.building.litresPerPerson);
}

std::string showLitresPerPerson(const RunCase& run) { return roundTrip(run.building.litresPerPerson); }

Status applySeed(std::string_view text, RunCase& run) {
    text = trim(text);
    std::uint64_t seed = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
    if (text.empty() || error != std::errc{} || stop != text.data() + text.size()) {
        return Status::badInput("'" + std::string(text) + "' is not a whole number from 0 to 18446744073709551615");
    }
    run.building.seed = seed;
    return Status::success();
}

std::string showSeed(const RunCase& run) {
    return run.building.seed ? std::to_string(*run.building.seed) : std::string();
}

// One row per run-level setting; the names are those of the run's options
// without their dashes, in camel case.
const RunSettingInfo runSettings[] = {
    {.name = "input",
     .meaning = "input CSV of the variant (parsed once for all variants that share it)",
     .apply = applyInput,
     .show = showInput},
    {.name = "inputStep",
     .meaning = "seconds of model time each input row lasts, a positive multiple of 60",
     .numeric = true,
     .apply = applyInputStep,
     .show = showInputStep},
    {.name = "latitude",
     .meaning = "site latitude, degrees north (a weather file's own without it)",
     .numeric = true,
     .notWithInputFile = true,
     .apply = applySite<&Site::latitude>,
     .show = showSite<&Site::latitude>},
    {.name = "longitude",
     .meaning = "site longitude, degrees east (a weather file's own without it)",
     .numeric = true,
     .notWithInputFile = true,
     .apply = applySite<&Site::longitude>,
     .show = showSite<&Site::longitude>},
    {.name = "tilt",
     .meaning = "collector tilt, degrees from horizontal",
     .numeric = true,
     .notWithInputFile = true,
     .apply = applySite<&Site::collectorTilt>,
     .show = showSite<&Site::collectorTilt>},
    {.name = "azimuth",
     .meaning = "collector azimuth, degrees from south, west positive",
     .numeric = true,
     .notWithInputFile = true,
     .apply = applySite<&Site::collectorAzimuth>,
     .show = showSite<&Site::collectorAzimuth>},
    {.name = "weather",
     .meaning = "EPW or TMY3 weather file of the variant (read once for all variants that share it)",
     .apply = applyWeather,
     .show = showWeather},
    {.name = "sky",
     .meaning = "sky model over a weather file: isotropic, hdkr or perez",
     .weatherOnly = true,
     .apply = applySky,
     .show = showSky},
    {.name = "albedo",
     .meaning = "ground reflectance before the collectors of a weather file, 0 to 1",
     .numeric = true,
     .weatherOnly = true,
     .apply = applyAlbedo,
     .show = showAlbedo},
    {.name = "dwellings",
     .meaning = "dwellings of the four types, N1,N2,N3,N4",
     .holdsCommas = true,
     .derivesParameters = true,
     .apply = applyDwellings,
     .show = showBuildingText<&BuildingDrawOptions::dwellings>},
    {.name = "occupants",
     .meaning = "occupants of a dwelling of each type, P1,P2,P3,P4",
     .holdsCommas = true,
     .derivesParameters = true,
     .apply = applyOccupants,
     .show = showBuildingText<&BuildingDrawOptions::occupants>},
    {.name = "draw",
     .meaning = "draw-off source: reference, tapping:M..XXL, stochastic or a profile CSV",
     .apply = applyBuildingText<&BuildingDrawOptions::draw>,
     .show = showBuildingText<&BuildingDrawOptions::draw>},
    {.name = "litresPerPerson",
     .meaning = "hot water a person draws a day in the reference and stochastic draw-off, l",
     .numeric = true,
     .apply = applyLitresPerPerson,
     .show = showLitresPerPerson},
    {.name = "seed",
     .meaning = "seed of the tapping shifts and the stochastic draws",
     .apply = applySeed,
     .show = showSeed},
};

// ---- exact decimal ranges ----------------------------------------------------

// A decimal as mantissa x 10^exponent, exactly.
struct Decimal {
    std::int64_t mantissa = 0;
    int exponent = 0;
};

bool parseDecimal(std::string_view text, Decimal& decimal) {
    text = trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::int64_t mantissa = 0;
    int exponent = 0;
    int digits = 0;
    bool anyDigit = false;
    bool point = false;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') {
            break;
        }
        anyDigit = true;
        if (mantissa != 0 || c != '0') {
            if (++digits > maximumSignificantDigits) {
                return false;
            }
        }
        mantissa = mantissa * 10 + (c - '0');
        if (point) {
            --exponent;
        }
    }
    if (!anyDigit) {
        return false;
    }
    if (i < text.size()) {
        if (text[i] != 'e' && text[i] != 'E') {
            return false;
        }
        int power = 0;
        const char* first = text.data() + i + 1;
        const char* last = text.data() + text.size();
        if (first < last && *first == '+') {
            ++first;
        }
        const auto [stop, error] = std::from_chars(first, last, power);
        if (error != std::errc{} || stop != last || power > 300 || power < -300) {
            return false;
        }
        exponent += power;
    }
    decimal = {negative ? -mantissa : mantissa, exponent};
    return true;
}

// `decimal` rescaled to `exponent` (not above its own), false on overflow.
bool rescale(Decimal& decimal, int exponent) {
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 10;
    while (decimal.exponent > exponent) {
        if (decimal.mantissa > limit || decimal.mantissa < -limit) {
            return false;
        }
        decimal.mantissa *= 10;
        --decimal.exponent;
    }
    return true;
}

// The double nearest to mantissa x 10^exponent.
double nearestDouble(std::int64_t mantissa, int exponent) {
    const std::string text = std::to_string(mantissa) + "e" + std::to_string(exponent);
    double value = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t end = text.find(separator, begin);
        parts.push_back(trim(text.substr(begin, end == std::string_view::npos ? end : end - begin)));
        if (end == std::string_view::npos) {
            return parts;
        }
        begin = end + 1;
    }
}

// The fields of one CSV line: a field in double quotes may hold commas, and
// "" within it stands for one quote. False on an unclosed quote.
bool splitQuotedCsvLine(std::string_view line, std::vector<std::string>& fields) {
    fields.clear();
    std::string field;
    bool quoted = false;
    bool wasQuoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"' && trim(field).empty()) {
            quoted = wasQuoted = true;
            field.clear();
        } else if (c == ',') {
            fields.push_back(wasQuoted ? field : std::string(trim(field)));
            field.clear();
            wasQuoted = false;
        } else if (!wasQuoted || (c != ' ' && c != '\t' && c != '\r')) {
            field += c;
        }
    }
    fields.push_back(wasQuoted ? field : std::string(trim(field)));
    return !quoted;
}

std::string numberedName(long number) { return std::string(variantPrefix) + std::to_string(number); }

}  // namespace

std::span<const RunSettingInfo> runSettingTable() { return runSettings; }

Status findPlanColumn(std::string_view name, PlanColumn& column) {
    if (const ParameterInfo* parameter = findParameter(name)) {
        column = {parameter->name, parameter, nullptr};
        return Status::success();
    }
    for (const RunSettingInfo& setting : runSettings) {
        if (setting.name == name) {
            column = {setting.name, nullptr, &setting};
            return Status::success();
        }
    }
    std::vector<std::string_view> names(parameterNames.begin(), parameterNames.end());
    for (const RunSettingInfo& setting : runSettings) {
        names.push_back(setting.name);
    }
    return Status::badInput("unknown parameter or setting '" + std::string(name) + "'" +
                            didYouMean(name, names));
}

Status decimalRange(std::string_view start, std::string_view stop, std::string_view step,
                    std::vector<double>& values) {
    Decimal first, last, increment;
    const std::pair<std::string_view, Decimal*> parts[] = {
        {start, &first}, {stop, &last}, {step, &increment}};
    for (const auto& [text, decimal] : parts) {
        if (!parseFiniteNumber(text)) {
            return Status::badInput("'" + std::string(trim(text)) + "' is not a finite number");
        }
        if (!parseDecimal(text, *decimal)) {
            return Status::badInput("'" + std::string(trim(text)) + "' has more than " +
                                    std::to_string(maximumSignificantDigits) +
                                    " significant digits");
        }
    }
    if (increment.mantissa == 0) {
        return Status::badInput("the step is 0");
    }
    const int exponent = std::min({first.exponent, last.exponent, increment.exponent});
    if (!rescale(first, exponent) || !rescale(last, exponent) || !rescale(increment, exponent)) {
        return Status::badInput("the range needs more than 18 significant digits");
    }
    // Differences of two mantissas below 10^18 stay within 64 bits.
    const std::int64_t span = last.mantissa - first.mantissa;
    if ((span > 0 && increment.mantissa < 0) || (span < 0 && increment.mantissa > 0)) {
        return Status::badInput("the step " + std::string(trim(step)) + " leads away from " +
                                std::string(trim(stop)) + ": the range is empty");
    }
    const std::int64_t count = span / increment.mantissa + 1;
    if (count > maximumAxisValues) {
        return Status::badInput("the range has " + std::to_string(count) + " values, more than " +
                                std::to_string(maximumAxisValues));
    }
    values.clear();
    for (std::int64_t k = 0; k < count; ++k) {
        values.push_back(nearestDouble(first.mantissa + k * increment.mantissa, exponent));
    }
    return Status::success();
}

Status SweepPlan::fromAxes(std::span<const std::string> axes, SweepPlan& plan) {
    plan = SweepPlan{};
    long size = 1;
    for (const std::string& axis : axes) {
        const std::string where = "--vary " + axis + ": ";
        const std::size_t equals = axis.find('=');
        if (equals == std::string::npos) {
            return Status::badInput(where + "expected NAME=V1,V2,... or NAME=START:STOP:STEP");
        }
        const std::string_view name = trim(std::string_view(axis).substr(0, equals));
        const std::string_view valuesText = trim(std::string_view(axis).substr(equals + 1));
        PlanColumn column;
        Status status = findPlanColumn(name, column);
        if (!status.ok()) {
            return Status::badInput(where + status.message);
        }
        for (const PlanColumn& other : plan.columns_) {
            if (other.name == column.name) {
                return Status::badInput(where + "'" + std::string(column.name) +
                                        "' is varied twice");
            }
        }
        const bool numeric = column.parameter != nullptr || column.setting->numeric;
        std::vector<std::string> values;
        // A text may hold a colon ("tapping:XL"): only a number has ranges.
        if (numeric && valuesText.find(rangeSeparator) != std::string_view::npos) {
            const std::vector<std::string_view> bounds = split(valuesText, rangeSeparator);
            if (bounds.size() != 3) {
                return Status::badInput(where + "a range is START:STOP:STEP");
            }
            std::vector<double> grid;
            status = decimalRange(bounds[0], bounds[1], bounds[2], grid);
            if (!status.ok()) {
                return Status::badInput(where + status.message);
            }
            for (const double value : grid) {
                values.push_back(roundTrip(value));
            }
        } else {
            // Values that hold commas themselves ("8,8,6,2") are separated by semicolons.
            const char separator =
                column.setting != nullptr && column.setting->holdsCommas ? listSeparator : valueSeparator;
            for (const std::string_view value : split(valuesText, separator)) {
                if (value.empty()) {
                    return Status::badInput(where + "an empty value");
                }
                if (numeric && !parseFiniteNumber(value)) {
                    return Status::badInput(where + "'" + std::string(value) +
                                            "' is not a finite number");
                }
                values.emplace_back(value);
            }
        }
        if (static_cast<long>(values.size()) > maximumVariants / size) {
            return Status::badInput(where + "the sweep would have more than " +
                                    std::to_string(maximumVariants) + " variants");
        }
        size *= static_cast<long>(values.size());
        plan.columns_.push_back(column);
        plan.axes_.push_back(std::move(values));
    }
    plan.size_ = axes.empty() ? 0 : size;
    return Status::success();
}

Status SweepPlan::fromTable(std::span<const std::string> header,
                            std::vector<std::vector<std::string>> rows, std::vector<long> lines,
                            std::string sourceName, SweepPlan& plan) {
    plan = SweepPlan{};
    plan.table_ = true;
    plan.sourceName_ = std::move(sourceName);
    const std::string where = plan.sourceName_ + ": header: ";
    long nameIndex = -1;
    std::vector<std::size_t> fieldOfColumn;
    for (std::size_t i = 0; i < header.size(); ++i) {
        const std::string_view name = trim(header[i]);
        const std::string columnWhere = where + "column " + std::to_string(i + 1) + ": ";
        if (name == nameColumn) {
            if (nameIndex >= 0) {
                return Status::badInput(columnWhere + "a second 'name' column");
            }
            nameIndex = static_cast<long>(i);
            continue;
        }
        PlanColumn column;
        Status status = findPlanColumn(name, column);
        if (!status.ok()) {
            return Status::badInput(columnWhere + status.message);
        }
        for (const PlanColumn& other : plan.columns_) {
            if (other.name == column.name) {
                return Status::badInput(columnWhere + "'" + std::string(column.name) +
                                        "' appears twice");
            }
        }
        plan.columns_.push_back(column);
        fieldOfColumn.push_back(i);
    }
    if (rows.empty()) {
        return Status::badInput(plan.sourceName_ + " has a header but no variants");
    }
    if (static_cast<long>(rows.size()) > maximumVariants) {
        return Status::badInput(plan.sourceName_ + " has more than " +
                                std::to_string(maximumVariants) + " variants");
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::vector<std::string>& row = rows[r];
        if (row.size() != header.size()) {
            return Status::badInput(plan.sourceName_ + ":" + std::to_string(lines[r]) + ": " +
                                    std::to_string(row.size()) + " fields, the header has " +
                                    std::to_string(header.size()));
        }
        plan.names_.push_back(nameIndex >= 0 ? std::string(trim(row[static_cast<std::size_t>(nameIndex)]))
                                             : std::string());
        std::vector<std::string> values;
        for (const std::size_t field : fieldOfColumn) {
            values.emplace_back(trim(row[field]));
        }
        row = std::move(values);
    }
    plan.rows_ = std::move(rows);
    plan.lines_ = std::move(lines);
    plan.size_ = static_cast<long>(plan.rows_.size());
    return Status::success();
}

Status SweepPlan::fromCsv(std::istream& stream, std::string sourceName, SweepPlan& plan) {
    // The shared line reader: lines capped at 1 MiB, a byte-order mark (as
    // spreadsheet programs write one) skipped.
    text::LineReader reader(stream);
    std::string_view line;
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
    std::vector<long> lines;
    for (;;) {
        const text::LineReader::Result result = reader.next(line);
        if (result == text::LineReader::Result::end) {
            break;
        }
        const long lineNumber = reader.lineNumber();
        if (result == text::LineReader::Result::tooLong) {
            return Status::badInput(sourceName + ": " + text::lineTooLongMessage(lineNumber));
        }
        if (trim(line).empty()) {
            continue;
        }
        std::vector<std::string> row;
        if (!splitQuotedCsvLine(line, row)) {
            return Status::badInput(sourceName + ":" + std::to_string(lineNumber) +
                                    ": a quote is not closed");
        }
        if (header.empty()) {
            header = std::move(row);  // the first line that is not blank
            continue;
        }
        rows.push_back(std::move(row));
        lines.push_back(lineNumber);
    }
    if (reader.bad()) {
        return Status::fileFailure("cannot read " + sourceName);
    }
    if (header.empty()) {
        return Status::badInput(sourceName + " is empty");
    }
    return fromTable(header, std::move(rows), std::move(lines), std::move(sourceName), plan);
}

void SweepPlan::variant(long number, Variant& variant) const {
    variant.number = number;
    variant.texts.resize(columns_.size());
    const long index = number - 1;
    if (table_) {
        const std::size_t row = static_cast<std::size_t>(index);
        variant.name = names_[row].empty() ? numberedName(number) : names_[row];
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            variant.texts[c] = rows_[row][c];
        }
        return;
    }
    variant.name = numberedName(number);
    // The last axis varies fastest.
    long rest = index;
    for (std::size_t c = columns_.size(); c-- > 0;) {
        const long count = static_cast<long>(axes_[c].size());
        variant.texts[c] = axes_[c][static_cast<std::size_t>(rest % count)];
        rest /= count;
    }
}

std::string SweepPlan::describe(const Variant& variant) const {
    std::string text = "variant '" + variant.name + "'";
    if (table_) {
        text += " (" + sourceName_ + " line " +
                std::to_string(lines_[static_cast<std::size_t>(variant.number - 1)]) + ")";
    }
    return text;
}

Status applyVariant(const SweepPlan& plan, const Variant& variant, const RunCase& base,
                    RunCase& run) {
    run = base;
    const std::vector<PlanColumn>& columns = plan.columns();
    const auto fail = [&](const PlanColumn* column, const Status& status) {
        std::string message = plan.describe(variant);
        if (column != nullptr) {
            message += ", column '" + std::string(column->name) + "'";
        }
        return Status{status.code, message + ": " + status.message};
    };
    // The run-level settings first: the building re-derives the parameters
    // that the variant's own parameter values then overwrite.
    bool setsSite = false;
    bool setsBuilding = false;
    bool setsAny = false;
    const PlanColumn* weatherOnly = nullptr;  // the first column of a weather-only setting
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const PlanColumn& column = columns[c];
        if (column.setting == nullptr || variant.texts[c].empty()) {
            continue;
        }
        Status status = column.setting->apply(variant.texts[c], run);
        if (!status.ok()) {
            return fail(&column, status);
        }
        setsSite = setsSite || column.setting->notWithInputFile;
        if (column.setting->weatherOnly && weatherOnly == nullptr) {
            weatherOnly = &column;
        }
        setsBuilding = setsBuilding || column.setting->derivesParameters;
        setsAny = true;
    }
    if (setsAny) {
        Status status = validateDraw(run.building);
        if (status.ok()) {
            status = checkSite(run.site, "");
        }
        if (status.ok() && setsBuilding) {
            status = resolveRunCase(run);
        }
        if (!status.ok()) {
            return fail(nullptr, status);
        }
    }
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const PlanColumn& column = columns[c];
        if (column.parameter == nullptr || variant.texts[c].empty()) {
            continue;
        }
        Status status = number(variant.texts[c], run.parameters.*column.parameter->field);
        if (!status.ok()) {
            return fail(&column, status);
        }
    }
    if (!run.inputPath.empty() && !run.weatherPath.empty()) {
        return Status::badInput(plan.describe(variant) + ": reads both the input file '" + run.inputPath +
                                "' and the weather file '" + run.weatherPath + "'");
    }
    if (weatherOnly != nullptr && run.weatherPath.empty()) {
        return Status::badInput(plan.describe(variant) + ", column '" + std::string(weatherOnly->name) +
                                "': applies only over a weather file, and the variant has none");
    }
    if (setsSite && !run.inputPath.empty()) {
        return Status::badInput(plan.describe(variant) + ": the site and the collector's orientation"
                                " apply only to the reference year and weather files, and the variant"
                                " reads '" + run.inputPath + "'");
    }
    return Status::success();
}

Status validatePlan(const SweepPlan& plan, const RunCase& base) {
    if (plan.size() == 0) {
        return Status::badInput("the sweep has no variants");
    }
    Variant variant;
    RunCase run;
    for (long number = 1; number <= plan.size(); ++number) {
        plan.variant(number, variant);
        Status status = applyVariant(plan, variant, base, run);
        if (!status.ok()) {
            return status;
        }
    }
    return Status::success();
}

}  // namespace tervalo::runner
