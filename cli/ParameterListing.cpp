#include "cli/ParameterListing.h"

#include <algorithm>
#include <array>
#include <string>

#include "model/ParameterTable.h"
#include "runner/Text.h"

namespace tervalo::cli {

using runner::roundTrip;

namespace {

constexpr std::size_t columnGap = 2;  // spaces between two columns

void pad(std::string& line, std::size_t width) { line.resize(width + columnGap, ' '); }

}  // namespace

void writeParameterListing(std::ostream& out) {
    std::array<std::string, parameterCount> defaults;
    std::size_t nameWidth = std::string_view("name").size();
    std::size_t defaultWidth = std::string_view("default").size();
    std::size_t unitWidth = std::string_view("unit").size();
    for (std::size_t i = 0; i < parameterCount; ++i) {
        defaults[i] = roundTrip(parameterTable[i].defaultValue);
        nameWidth = std::max(nameWidth, parameterTable[i].name.size());
        defaultWidth = std::max(defaultWidth, defaults[i].size());
        unitWidth = std::max(unitWidth, parameterTable[i].unit.size());
    }
    const auto row = [&](std::string_view name, std::string_view value, std::string_view unit,
                         std::string_view meaning) {
        std::string line(name);
        pad(line, nameWidth);
        line += value;
        pad(line, nameWidth + columnGap + defaultWidth);
        line += unit;
        pad(line, nameWidth + columnGap + defaultWidth + columnGap + unitWidth);
        line += meaning;
        out << line << '\n';
    };
    row("name", "default", "unit", "meaning");
    for (std::size_t i = 0; i < parameterCount; ++i) {
        row(parameterTable[i].name, defaults[i], parameterTable[i].unit, parameterTable[i].meaning);
    }
}

}  // namespace tervalo::cli
