#include "loads/ProfileFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <tuple>
#include <vector>

#include "text/Text.h"

namespace tervalo::loads {

namespace {

// Relative mismatch by which a step may miss its nominal length: the rounding
// of times written with a few decimals, such as 0.333 s steps.
constexpr double stepTolerance = 1e-6;

std::string number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

std::string lineTooLong(std::string_view fileName, long line) {
    return std::string(fileName) + ": " + text::lineTooLongMessage(line);
}

std::string at(std::string_view fileName, long line) {
    return std::string(fileName) + ":" + std::to_string(line) + ": ";
}

// Whole k with a = k b within the tolerance, else 0.
long wholeRatio(double a, double b) {
    const double ratio = a / b;
    const double k = std::round(ratio);
    return k >= 1.0 && std::fabs(ratio - k) <= stepTolerance * k ? static_cast<long>(k) : 0;
}

}  // namespace

ProfileReadResult readDrawProfileCsv(std::istream& input, std::string_view fileName) {
    ProfileReadResult result;
    text::LineReader lines(input);
    std::string_view line;
    std::vector<std::string_view> fields;
    text::LineReader::Result read = text::LineReader::Result::end;
    long timeIndex = -1;
    long flowIndex = -1;
    while ((read = lines.next(line)) == text::LineReader::Result::line) {
        if (text::trim(line).empty()) {
            continue;
        }
        text::splitCsvLine(line, fields);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i] == profileTimeColumn) {
                timeIndex = static_cast<long>(i);
            } else if (fields[i] == profileFlowColumn) {
                flowIndex = static_cast<long>(i);
            }
        }
        break;
    }
    if (read == text::LineReader::Result::tooLong) {
        result.error = lineTooLong(fileName, lines.lineNumber());
        return result;
    }
    if (lines.lineNumber() == 0) {
        result.error = at(fileName, 1) + "the file is empty; it needs a header with \"time\" and \"buildingDrawFlow\"";
        return result;
    }
    for (auto [index, name, what] : {std::tuple{timeIndex, profileTimeColumn, "time in s"},
                                     std::tuple{flowIndex, profileFlowColumn, "draw-off flow in l/h"}}) {
        if (index < 0) {
            result.error = at(fileName, lines.lineNumber()) + "no column \"" + std::string(name) +
                           "\" (the " + what + ") in the header";
            return result;
        }
    }

    std::vector<double> flows;
    double previousTime = 0.0;
    double step = 0.0;
    long lastLine = lines.lineNumber();
    while ((read = lines.next(line)) == text::LineReader::Result::line) {
        if (text::trim(line).empty()) {
            continue;
        }
        const long lineNumber = lines.lineNumber();
        text::splitCsvLine(line, fields);
        const std::size_t needed = static_cast<std::size_t>(std::max(timeIndex, flowIndex)) + 1;
        if (fields.size() < needed) {
            result.error = at(fileName, lineNumber) + "the row has " + std::to_string(fields.size()) +
                           " fields; the header has " + std::to_string(needed) + " or more";
            return result;
        }
        const std::optional<double> parsedTime = text::parseFiniteNumber(fields[static_cast<std::size_t>(timeIndex)]);
        if (!parsedTime) {
            result.error = at(fileName, lineNumber) + "time is not a number: \"" +
                           std::string(fields[static_cast<std::size_t>(timeIndex)]) + "\"";
            return result;
        }
        const std::optional<double> parsedFlow = text::parseFiniteNumber(fields[static_cast<std::size_t>(flowIndex)]);
        if (!parsedFlow) {
            result.error = at(fileName, lineNumber) + "buildingDrawFlow is not a number: \"" +
                           std::string(fields[static_cast<std::size_t>(flowIndex)]) + "\"";
            return result;
        }
        const double time = *parsedTime;
        const double flow = *parsedFlow;
        if (flow < 0.0) {
            result.error = at(fileName, lineNumber) + "buildingDrawFlow is negative (" + number(flow) +
                           " l/h); a draw-off flow is zero or more";
            return result;
        }
        if (flows.empty()) {
            if (time != 0.0) {
                result.error = at(fileName, lineNumber) + "the profile starts at time " + number(time) +
                               " s; its first row must be at time 0";
                return result;
            }
        } else {
            if (time <= previousTime) {
                result.error = at(fileName, lineNumber) + "time " + number(time) +
                               " s goes backwards or stands still after " + number(previousTime) + " s";
                return result;
            }
            const double interval = time - previousTime;
            if (step == 0.0) {
                if (wholeRatio(stepSeconds, interval) == 0 && wholeRatio(interval, stepSeconds) == 0) {
                    result.error = at(fileName, lineNumber) + "a step of " + number(interval) +
                                   " s does not fit 60 s steps: it must divide 60 s or be a whole "
                                   "multiple of it";
                    return result;
                }
                step = interval;
            } else if (std::fabs(interval - step) > stepTolerance * step) {
                result.error = at(fileName, lineNumber) + "a step of " + number(interval) +
                               " s does not fit the profile's step of " + number(step) +
                               " s; the rows must follow at one fixed step";
                return result;
            }
        }
        previousTime = time;
        flows.push_back(flow);
        lastLine = lineNumber;
    }
    if (read == text::LineReader::Result::tooLong) {
        result.error = lineTooLong(fileName, lines.lineNumber());
        return result;
    }
    if (flows.size() < 2) {
        result.error = at(fileName, lastLine) + "the profile needs at least two rows to set its step";
        return result;
    }

    const long rowsPerStep = wholeRatio(stepSeconds, step);
    if (rowsPerStep > 0) {
        if (flows.size() % static_cast<std::size_t>(rowsPerStep) != 0) {
            result.error = at(fileName, lastLine) + "the profile ends within a 60 s step: " +
                           std::to_string(flows.size()) + " rows of " + number(step) +
                           " s do not fill whole 60 s steps";
            return result;
        }
        result.flow.reserve(flows.size() / static_cast<std::size_t>(rowsPerStep));
        for (std::size_t i = 0; i < flows.size(); i += static_cast<std::size_t>(rowsPerStep)) {
            double sum = 0.0;
            for (long j = 0; j < rowsPerStep; ++j) {
                sum += flows[i + static_cast<std::size_t>(j)];
            }
            result.flow.push_back(sum / static_cast<double>(rowsPerStep));
        }
    } else {
        const long stepsPerRow = wholeRatio(step, stepSeconds);
        result.flow.reserve(flows.size() * static_cast<std::size_t>(stepsPerRow));
        for (double flow : flows) {
            result.flow.insert(result.flow.end(), static_cast<std::size_t>(stepsPerRow), flow);
        }
    }
    return result;
}

void writeDrawProfileCsv(std::ostream& output, std::span<const double> flow) {
    output << profileTimeColumn << ',' << profileFlowColumn << '\n';
    const long secondsPerStep = static_cast<long>(stepSeconds);
    for (std::size_t i = 0; i < flow.size(); ++i) {
        output << static_cast<long>(i) * secondsPerStep << ',' << text::roundTrip(flow[i]) << '\n';
    }
}

}  // namespace tervalo::loads
