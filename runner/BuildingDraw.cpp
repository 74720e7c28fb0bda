#include "runner/BuildingDraw.h"

#include <cmath>
#include <fstream>

#include "loads/DrawSource.h"
#include "loads/ProfileFile.h"
#include "loads/StochasticDraw.h"
#include "model/DwellingTypes.h"
#include "runner/InputFile.h"
#include "runner/Text.h"

namespace tervalo::runner {

namespace {

constexpr double Parameters::*drawWeightFields[dwellingTypeCount] = {
    &Parameters::dwellingDrawWeight1, &Parameters::dwellingDrawWeight2,
    &Parameters::dwellingDrawWeight3, &Parameters::dwellingDrawWeight4};

// The text for `name`: the option's when given, else the file's last line of that name.
Status resolveValues(const std::string& optionText, std::string_view name,
                     std::span<const NamedText> fileLines, loads::DwellingTypeValues& values,
                     bool& given) {
    if (!optionText.empty()) {
        given = true;
        return parseDwellingTypeValues(optionText, "--" + std::string(name), "", values);
    }
    const NamedText* last = nullptr;
    for (const NamedText& line : fileLines) {
        if (line.name == name) {
            last = &line;
        }
    }
    if (last == nullptr) {
        return Status::success();
    }
    given = true;
    return parseDwellingTypeValues(last->value, name, last->where, values);
}

}  // namespace

Status parseDwellingTypeValues(std::string_view text, std::string_view name, std::string_view where,
                               loads::DwellingTypeValues& values) {
    std::vector<std::string_view> fields;
    splitCsvLine(text, fields);
    const auto bad = [&](const std::string& why) {
        return Status::badInput(std::string(where) + std::string(name) + " '" + std::string(trim(text)) +
                                "': " + why);
    };
    if (fields.size() != static_cast<std::size_t>(dwellingTypeCount)) {
        return bad("expected four numbers, one for each dwelling type, as in 8,8,6,2");
    }
    for (int k = 0; k < dwellingTypeCount; ++k) {
        const std::optional<double> value = parseFiniteNumber(fields[static_cast<std::size_t>(k)]);
        if (!value || *value < 0.0) {
            return bad("the value for type " + std::to_string(k + 1) + ", '" +
                       std::string(fields[static_cast<std::size_t>(k)]) +
                       "', is not a finite number of zero or more");
        }
        values[static_cast<std::size_t>(k)] = *value;
    }
    return Status::success();
}

Status resolveBuilding(const BuildingDrawOptions& options, std::span<const NamedText> fileLines,
                       ResolvedBuilding& building) {
    building = {};
    bool dwellingsGiven = false;
    bool occupantsGiven = false;
    Status status = resolveValues(options.dwellings, dwellingsName, fileLines,
                                  building.description.dwellings, dwellingsGiven);
    if (status.ok()) {
        status = resolveValues(options.occupants, occupantsName, fileLines,
                               building.description.occupants, occupantsGiven);
    }
    if (!status.ok()) {
        return status;
    }
    building.described = dwellingsGiven || occupantsGiven;
    const std::string error = loads::describeBuildingError(building.description);
    if (!error.empty()) {
        return Status::badInput("--dwellings and --occupants: " + error);
    }
    return Status::success();
}

void applyBuilding(const loads::BuildingDescription& building, Parameters& parameters) {
    const loads::DrawSplitSettings split = loads::drawSplitSettings(building);
    for (int k = 0; k < dwellingTypeCount; ++k) {
        parameters.*dwellingTypeFields[k].dwellingCount = split.dwellingCount[static_cast<std::size_t>(k)];
        parameters.*drawWeightFields[k] = split.drawWeight[static_cast<std::size_t>(k)];
    }
    parameters.buildingDrawWeight = split.buildingDrawWeight;
}

bool replacesDrawOff(const BuildingDrawOptions& options, const ResolvedBuilding& building,
                     bool inputFile) {
    return !options.draw.empty() || (!inputFile && building.described);
}

Status validateDraw(const BuildingDrawOptions& options) {
    if (!(options.litresPerPerson > 0.0) || !std::isfinite(options.litresPerPerson)) {
        return Status::badInput("--litres-per-person " + roundTrip(options.litresPerPerson) +
                                ": must be a finite number above 0");
    }
    if (!options.draw.empty()) {
        const loads::DrawSourceParse parse = loads::parseDrawSource(options.draw);
        if (!parse.ok()) {
            return Status::badInput("--draw: " + parse.error);
        }
    }
    return Status::success();
}

std::string drawProfilePath(const BuildingDrawOptions& options) {
    if (options.draw.empty()) {
        return {};
    }
    const loads::DrawSourceParse parse = loads::parseDrawSource(options.draw);
    return parse.ok() && parse.source.kind == loads::DrawSourceKind::file ? parse.source.path : std::string();
}

Status readDrawProfileFile(const std::string& path, loads::DrawFlowSeries& flow) {
    std::ifstream file;
    Status status = openInputFile(path, file);
    if (!status.ok()) {
        return status;
    }
    loads::ProfileReadResult read = loads::readDrawProfileCsv(file, path);
    if (!read.ok()) {
        return Status::badInput(read.error);
    }
    if (read.flow.empty()) {
        return Status::badInput(path + ": the profile has no step");
    }
    flow = std::move(read.flow);
    return Status::success();
}

namespace {

loads::DrawSource drawSourceOf(const BuildingDrawOptions& options) {
    return options.draw.empty() ? loads::DrawSource{} : loads::parseDrawSource(options.draw).source;
}

}  // namespace

bool drawOffIsSeries(const BuildingDrawOptions& options) {
    return validateDraw(options).ok() && drawSourceOf(options).kind != loads::DrawSourceKind::tapping;
}

Status makeDrawOffSeries(const BuildingDrawOptions& options, const loads::BuildingDescription& building,
                         loads::DrawFlowSeries& flow) {
    Status status = validateDraw(options);
    if (!status.ok()) {
        return status;
    }
    const loads::DrawSource source = drawSourceOf(options);
    switch (source.kind) {
        case loads::DrawSourceKind::reference:
            flow = loads::scaledReferenceDrawFlow(
                {.occupants = loads::totalOccupants(building), .litresPerPersonDay = options.litresPerPerson});
            return Status::success();
        case loads::DrawSourceKind::stochastic: {
            loads::StochasticOptions stochastic;
            stochastic.dwellingOccupants = loads::occupantsByDwelling(building);
            stochastic.litresPerPersonDay = options.litresPerPerson;
            if (options.seed) {
                stochastic.seed = *options.seed;
            }
            if (const std::string error = loads::stochasticVolumeError(stochastic); !error.empty()) {
                return Status::badInput("--draw stochastic: " + error);
            }
            flow = loads::stochasticDrawFlow(stochastic);
            return Status::success();
        }
        case loads::DrawSourceKind::file:
            return readDrawProfileFile(source.path, flow);
        case loads::DrawSourceKind::tapping:
            break;
    }
    return Status{runner::StatusCode::internalError, "the draw-off is no series computed beforehand"};
}

Status makeDrawOffProfile(const BuildingDrawOptions& options, const loads::BuildingDescription& building,
                          const Parameters& initial, std::unique_ptr<DrawOffProfile>& profile) {
    Status status = validateDraw(options);
    if (!status.ok()) {
        return status;
    }
    const loads::DrawSource source = drawSourceOf(options);
    if (source.kind == loads::DrawSourceKind::tapping) {
        loads::TappingOptions tapping{.profile = source.tapping,
                                      .dwellings = static_cast<double>(std::lround(loads::totalDwellings(building))),
                                      .tapSetpointTemperature = initial.tapSetpointTemperature};
        if (options.seed) {
            tapping.seed = *options.seed;
        }
        profile = std::make_unique<TappingDrawOff>(tapping);
        return Status::success();
    }
    loads::DrawFlowSeries flow;
    status = makeDrawOffSeries(options, building, flow);
    if (!status.ok()) {
        return status;
    }
    profile = std::make_unique<SeriesDrawOff>(std::move(flow));
    return Status::success();
}

}  // namespace tervalo::runner
