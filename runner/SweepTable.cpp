#include "runner/SweepTable.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "model/DwellingTypes.h"
#include "model/MeterChannels.h"
#include "runner/Calendar.h"
#include "runner/Text.h"

namespace tervalo::runner {

namespace {

struct IndicatorColumn {
    std::string_view name;
    std::optional<double> (*value)(const Indicators& indicators);
};

constexpr IndicatorColumn indicatorColumns[] = {
    {"solarFraction", [](const Indicators& i) { return i.solarFraction; }},
    {"tapComfort", [](const Indicators& i) { return i.tapComfort; }},
    {"collectorYieldPerArea", [](const Indicators& i) { return i.collectorYieldPerArea; }},
    {"collectorEfficiency", [](const Indicators& i) { return i.collectorEfficiency; }},
    {"pipeLossShare", [](const Indicators& i) { return i.pipeLossShare; }},
    {"tankLosses", [](const Indicators& i) { return std::optional<double>(i.tankLosses); }},
    {"tankLossShare", [](const Indicators& i) { return i.tankLossShare; }},
};

constexpr std::array<std::string_view, std::size(indicatorColumns)> indicatorNameList = [] {
    std::array<std::string_view, std::size(indicatorColumns)> names{};
    for (std::size_t i = 0; i < names.size(); ++i) {
        names[i] = indicatorColumns[i].name;
    }
    return names;
}();

constexpr std::string_view variantColumn = "variant";
constexpr std::string_view nameColumn = "name";

void appendCsvText(std::string& line, std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        line += text;
        return;
    }
    line += '"';
    for (const char c : text) {
        if (c == '"') {
            line += '"';
        }
        line += c;
    }
    line += '"';
}

void appendJsonText(std::string& line, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    line += '"';
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            line += '\\';
            line += c;
        } else if (u < 0x20) {
            line += "\\u00";
            line += hex[u >> 4];
            line += hex[u & 0xf];
        } else {
            line += c;
        }
    }
    line += '"';
}

void appendJsonNumber(std::string& line, double value) {
    if (std::isfinite(value)) {
        appendRoundTrip(line, value);
    } else {
        line += "null";
    }
}

// The plant's figures of a run (runner/PlantFigures.h), flat.
struct PlantColumn {
    std::string_view name;
    double (*value)(const PlantFigures& plant);
    bool count;  // a whole number of minutes
};

template <std::size_t type>
constexpr PlantColumn discomfortColumn(std::string_view name) {
    return {name, [](const PlantFigures& p) { return static_cast<double>(p.taps[type].discomfortMinutes); },
            true};
}

template <std::size_t type>
constexpr PlantColumn shortfallColumn(std::string_view name) {
    return {name, [](const PlantFigures& p) { return p.taps[type].worstShortfall; }, false};
}

constexpr PlantColumn plantColumns[] = {
    {"stagnationMinutes", [](const PlantFigures& p) { return static_cast<double>(p.stagnationMinutes); }, true},
    {"highestCollectorTemperature", [](const PlantFigures& p) { return p.highestCollectorTemperature; }, false},
    {"highestTankTemperature", [](const PlantFigures& p) { return p.highestTankTemperature; }, false},
    {"lowestTankTemperature", [](const PlantFigures& p) { return p.lowestTankTemperature; }, false},
    discomfortColumn<0>("discomfortMinutes1"),
    discomfortColumn<1>("discomfortMinutes2"),
    discomfortColumn<2>("discomfortMinutes3"),
    discomfortColumn<3>("discomfortMinutes4"),
    shortfallColumn<0>("worstShortfall1"),
    shortfallColumn<1>("worstShortfall2"),
    shortfallColumn<2>("worstShortfall3"),
    shortfallColumn<3>("worstShortfall4"),
};
static_assert(dwellingTypeCount == 4, "one discomfort and one shortfall column per dwelling type");

void appendPlantValue(std::string& line, const PlantColumn& column, const PlantFigures& plant, bool json) {
    const double value = column.value(plant);
    if (column.count) {
        line += std::to_string(static_cast<long>(value));
    } else if (json) {
        appendJsonNumber(line, value);
    } else {
        appendRoundTrip(line, value);
    }
}

// The value of each plan column in the case a variant ran.
std::string columnValue(const PlanColumn& column, const RunCase& run) {
    return column.parameter != nullptr ? roundTrip(run.parameters.*column.parameter->field)
                                       : column.setting->show(run);
}

bool columnIsNumeric(const PlanColumn& column) {
    return column.parameter != nullptr || column.setting->numeric;
}

void appendCsvIndicators(std::string& line, const Indicators& indicators) {
    for (const IndicatorColumn& column : indicatorColumns) {
        line += ',';
        if (const std::optional<double> value = column.value(indicators)) {
            appendRoundTrip(line, *value);
        }
    }
}

void appendCsvMeters(std::string& line, const MeterArray& meters) {
    for (const double value : meters) {
        line += ',';
        appendRoundTrip(line, value);
    }
}

void appendJsonIndicators(std::string& line, const Indicators& indicators) {
    line += '{';
    bool first = true;
    for (const IndicatorColumn& column : indicatorColumns) {
        if (!first) {
            line += ',';
        }
        first = false;
        appendJsonText(line, column.name);
        line += ':';
        const std::optional<double> value = column.value(indicators);
        appendJsonNumber(line, value ? *value : std::nan(""));
    }
    line += '}';
}

void appendJsonMeters(std::string& line, const MeterArray& meters) {
    line += '{';
    for (std::size_t i = 0; i < meterCount; ++i) {
        if (i != 0) {
            line += ',';
        }
        appendJsonText(line, outputChannelTable[i].name);
        line += ':';
        appendJsonNumber(line, meters[i]);
    }
    line += '}';
}

// The variant number that starts a CSV row, or nothing.
std::optional<long> leadingNumber(std::string_view line) {
    long number = 0;
    const char* end = line.data() + line.size();
    const auto [stop, error] = std::from_chars(line.data(), end, number);
    if (error != std::errc{} || stop == line.data() || (stop != end && *stop != ',') || number < 1) {
        return std::nullopt;
    }
    return number;
}

}  // namespace

std::span<const std::string_view> indicatorNames() { return indicatorNameList; }

SweepCsvWriter::SweepCsvWriter(std::ostream& out, const SweepPlan& plan, bool monthly)
    : out_(out), plan_(plan), monthly_(monthly) {}

void SweepCsvWriter::writeHeader() {
    line_.assign(variantColumn);
    line_ += ',';
    line_ += nameColumn;
    for (const PlanColumn& column : plan_.columns()) {
        line_ += ',';
        line_ += column.name;
    }
    line_ += monthly_ ? ",year,month,firstStep,steps" : ",steps";
    for (const std::string_view name : indicatorNames()) {
        line_ += ',';
        line_ += name;
    }
    if (!monthly_) {
        for (const PlantColumn& column : plantColumns) {
            line_ += ',';
            line_ += column.name;
        }
    }
    for (const OutputChannelInfo& channel : outputChannelTable) {
        line_ += ',';
        line_ += channel.name;
    }
    line_ += '\n';
    out_ << line_;
}

void SweepCsvWriter::writeRow(const VariantResult& result) {
    std::string prefix = std::to_string(result.variant.number);
    prefix += ',';
    appendCsvText(prefix, result.variant.name);
    for (const PlanColumn& column : plan_.columns()) {
        prefix += ',';
        appendCsvText(prefix, columnValue(column, result.run));
    }
    const RunSummary& summary = result.summary;
    if (!monthly_) {
        line_ = prefix;
        line_ += ',';
        line_ += std::to_string(summary.stepCount);
        appendCsvIndicators(line_, summary.indicators);
        for (const PlantColumn& column : plantColumns) {
            line_ += ',';
            appendPlantValue(line_, column, summary.plant, false);
        }
        appendCsvMeters(line_, summary.totals);
        line_ += '\n';
        out_ << line_;
        return;
    }
    for (const MonthSummary& month : summary.months) {
        line_ = prefix;
        line_ += ',' + std::to_string(month.year) + ',';
        line_ += calendar::monthNames[static_cast<std::size_t>(month.month)];
        line_ += ',' + std::to_string(month.firstStep) + ',' + std::to_string(month.stepCount);
        appendCsvIndicators(line_, month.indicators);
        appendCsvMeters(line_, month.energies);
        line_ += '\n';
        out_ << line_;
    }
}

SweepJsonWriter::SweepJsonWriter(std::ostream& out, const SweepPlan& plan, bool monthly)
    : out_(out), plan_(plan), monthly_(monthly) {}

void SweepJsonWriter::begin() {
    out_ << "[";
    first_ = true;
}

void SweepJsonWriter::writeRow(const VariantResult& result) {
    line_ = first_ ? "\n" : ",\n";
    first_ = false;
    line_ += "{\"variant\":" + std::to_string(result.variant.number) + ",\"name\":";
    appendJsonText(line_, result.variant.name);
    line_ += ",\"values\":{";
    bool first = true;
    for (const PlanColumn& column : plan_.columns()) {
        if (!first) {
            line_ += ',';
        }
        first = false;
        appendJsonText(line_, column.name);
        line_ += ':';
        if (columnIsNumeric(column)) {
            line_ += columnValue(column, result.run);
        } else {
            appendJsonText(line_, columnValue(column, result.run));
        }
    }
    const RunSummary& summary = result.summary;
    line_ += "},\"steps\":" + std::to_string(summary.stepCount) + ",\"indicators\":";
    appendJsonIndicators(line_, summary.indicators);
    line_ += ",\"plant\":{";
    for (std::size_t i = 0; i < std::size(plantColumns); ++i) {
        if (i != 0) {
            line_ += ',';
        }
        appendJsonText(line_, plantColumns[i].name);
        line_ += ':';
        appendPlantValue(line_, plantColumns[i], summary.plant, true);
    }
    line_ += '}';
    line_ += ",\"totals\":";
    appendJsonMeters(line_, summary.totals);
    if (monthly_) {
        line_ += ",\"months\":[";
        for (std::size_t m = 0; m < summary.months.size(); ++m) {
            const MonthSummary& month = summary.months[m];
            line_ += m == 0 ? "{" : ",{";
            line_ += "\"year\":" + std::to_string(month.year) + ",\"month\":";
            appendJsonText(line_, calendar::monthNames[static_cast<std::size_t>(month.month)]);
            line_ += ",\"firstStep\":" + std::to_string(month.firstStep) +
                     ",\"steps\":" + std::to_string(month.stepCount) + ",\"indicators\":";
            appendJsonIndicators(line_, month.indicators);
            line_ += ",\"energies\":";
            appendJsonMeters(line_, month.energies);
            line_ += '}';
        }
        line_ += ']';
    }
    line_ += '}';
    out_ << line_;
}

void SweepJsonWriter::end() { out_ << (first_ ? "]\n" : "\n]\n"); }

Status mergeSweepTables(std::span<std::istream* const> parts, std::span<const std::string> names,
                        std::ostream& out) {
    struct Cursor {
        std::istream* stream;
        const std::string* name;
        std::string line;           // the row under the cursor
        long lineNumber = 1;        // of `line`
        std::optional<long> variant;  // its variant, nothing at the end
        bool empty = false;           // a JSON part of no variant: "[]"
    };
    const auto jsonStart = [](const std::string& line) { return line == "[" || line == "[]"; };
    std::vector<Cursor> cursors;
    std::string header;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        Cursor cursor{parts[i], &names[i], {}, 1, std::nullopt};
        std::string first;
        if (!std::getline(*cursor.stream, first)) {
            return Status::badInput(names[i] + " is empty");
        }
        cursor.empty = first == "[]";
        if (i == 0) {
            header = first;
        } else if (first != header && !(jsonStart(first) && jsonStart(header))) {
            return Status::badInput(names[i] + ":1: the header differs from that of " + names[0] +
                                    ": the parts come from different sweeps");
        }
        cursors.push_back(std::move(cursor));
    }
    // JSON results: "[" (or "[]" for an empty shard), one object a line, "]".
    const bool json = jsonStart(header);
    if (!json && header.rfind(std::string(variantColumn) + ",", 0) != 0) {
        return Status::badInput(names.empty() ? std::string("no parts to merge")
                                              : names[0] + ":1: not a sweep table (no variant column)");
    }
    // Moves `cursor` to its next row.
    const auto advance = [json](Cursor& cursor) -> Status {
        const std::optional<long> previous = cursor.variant;
        if (cursor.empty || !std::getline(*cursor.stream, cursor.line) || (json && cursor.line == "]")) {
            if (cursor.stream->bad()) {
                return Status::fileFailure("cannot read " + *cursor.name);
            }
            cursor.variant.reset();
            return Status::success();
        }
        ++cursor.lineNumber;
        if (json) {
            if (!cursor.line.empty() && cursor.line.back() == ',') {
                cursor.line.pop_back();
            }
            constexpr std::string_view objectStart = "{\"variant\":";
            cursor.variant = cursor.line.rfind(objectStart, 0) == 0
                                 ? leadingNumber(std::string_view(cursor.line).substr(objectStart.size()))
                                 : std::nullopt;
        } else {
            cursor.variant = leadingNumber(cursor.line);
        }
        const std::string where = *cursor.name + ":" + std::to_string(cursor.lineNumber) + ": ";
        if (!cursor.variant) {
            return Status::badInput(where + "the row does not start with a variant number");
        }
        if (previous && *cursor.variant < *previous) {
            return Status::badInput(where + "variant " + std::to_string(*cursor.variant) +
                                    " after variant " + std::to_string(*previous));
        }
        return Status::success();
    };
    for (Cursor& cursor : cursors) {
        Status status = advance(cursor);
        if (!status.ok()) {
            return status;
        }
    }
    if (!json) {
        out << header << '\n';
    }
    long expected = 1;
    for (;;) {
        Cursor* next = nullptr;
        for (Cursor& cursor : cursors) {
            if (!cursor.variant) {
                continue;
            }
            if (next != nullptr && *cursor.variant == *next->variant) {
                return Status::badInput("variant " + std::to_string(*cursor.variant) + " is in both " +
                                        *next->name + " and " + *cursor.name);
            }
            if (next == nullptr || *cursor.variant < *next->variant) {
                next = &cursor;
            }
        }
        if (next == nullptr) {
            if (json) {
                out << (expected == 1 ? "[]\n" : "\n]\n");
            }
            return Status::success();
        }
        const long variant = *next->variant;
        if (variant != expected) {
            return Status::badInput("variant " + std::to_string(expected) +
                                    " is in none of the parts: is a shard missing?");
        }
        while (next->variant && *next->variant == variant) {
            if (json) {
                out << (expected == 1 ? "[\n" : ",\n") << next->line;
            } else {
                out << next->line << '\n';
            }
            Status status = advance(*next);
            if (!status.ok()) {
                return status;
            }
        }
        ++expected;
    }
}

}  // namespace tervalo::runner
