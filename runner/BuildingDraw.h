// The building described in dwellings and the draw-off it is run with, as a
// host is told them: text and numbers from the command line, a parameter file
// or a sweep's variant, turned into the draw-split parameters and a draw-off
// profile.
//
//   dwellings N1,N2,N3,N4 and occupants P1,P2,P3,P4 (loads/Building.h):
//       dwellingCount_k = N_k, dwellingDrawWeight_k = 35 P_k,
//       buildingDrawWeight = sum_k N_k 35 P_k
//   draw: reference   the reference year's peaks for sum_k N_k P_k people at
//                     litresPerPerson
//         tapping:M|L|XL|XXL   the regulation's cycle in each of round(sum N_k)
//                     dwellings, at tapSetpointTemperature over the step's cold water
//         stochastic  events of every dwelling, its occupants at litresPerPerson
//         a CSV file  the file's buildingDrawFlow, resampled to 60 s steps
//
// Without a draw the reference year keeps its own draw-off, scaled to the
// building when one is described, and an input file keeps its column.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "loads/Building.h"
#include "loads/ScaledReferenceDraw.h"
#include "model/Tervalo.h"
#include "runner/DrawOffSource.h"
#include "runner/ParameterSettings.h"
#include "runner/Status.h"

namespace tervalo::runner {

inline constexpr std::string_view dwellingsName = "dwellings";  // option and parameter-file name
inline constexpr std::string_view occupantsName = "occupants";  // option and parameter-file name
inline constexpr std::string_view drawName = "draw";            // option name
inline constexpr std::string_view buildingLineNames[] = {dwellingsName, occupantsName};

struct BuildingDrawOptions {
    std::string dwellings;  // "N1,N2,N3,N4"; empty: the parameter file's, else none
    std::string occupants;  // "P1,P2,P3,P4"; empty: the parameter file's, else 1,2,3,4
    std::string draw;       // reference, tapping:M..XXL, stochastic or a CSV path; empty: none
    double litresPerPerson = loads::defaultLitresPerPersonDay;  // reference and stochastic, l/(person d)
    std::optional<std::uint64_t> seed;  // tapping shifts and stochastic events; none: each source's own
};

// The building in force: the options' text, else the parameter file's lines,
// else the default building.
struct ResolvedBuilding {
    loads::BuildingDescription description;  // dwellings and occupants of each type
    bool described = false;                  // dwellings or occupants were given somewhere
};

// "8,8,6,2": four numbers, each finite and not negative; `name` and `where`
// ("plant.params:3: ") name them in the message.
Status parseDwellingTypeValues(std::string_view text, std::string_view name, std::string_view where,
                               loads::DwellingTypeValues& values);

// The building from `options`, and from `fileLines` (a parameter file's
// dwellings and occupants lines) for what the options leave empty.
Status resolveBuilding(const BuildingDrawOptions& options, std::span<const NamedText> fileLines,
                       ResolvedBuilding& building);

// Writes the draw split of `building` into `parameters`.
void applyBuilding(const loads::BuildingDescription& building, Parameters& parameters);

// Whether a run puts a draw-off profile over its source: when a draw is
// given, or, over the reference year, when a building is described.
bool replacesDrawOff(const BuildingDrawOptions& options, const ResolvedBuilding& building,
                     bool inputFile);

// Checks the draw and the litres per person without reading any file.
Status validateDraw(const BuildingDrawOptions& options);

// The profile file that `options.draw` names, or "" for any other source.
std::string drawProfilePath(const BuildingDrawOptions& options);

// A profile file's buildingDrawFlow at 60 s steps (loads/ProfileFile.h), or
// why not: a file failure, or bad input naming the file and the line.
Status readDrawProfileFile(const std::string& path, loads::DrawFlowSeries& flow);

// Whether the draw-off that `options` names is a series computed before the
// run, the same flows for every run with the same options and building (the
// reference draw-off, the stochastic events, a profile file). The tapping
// cycles are not: a tapping's volume follows the cold water of its step.
bool drawOffIsSeries(const BuildingDrawOptions& options);

// That series for `building`, the flows of makeDrawOffProfile's profile;
// reads a profile file.
Status makeDrawOffSeries(const BuildingDrawOptions& options, const loads::BuildingDescription& building,
                         loads::DrawFlowSeries& flow);

// The draw-off profile that `options.draw` names, for `building` and the
// parameters the run starts with (the tap set-point); reads a profile file.
// `draw` empty asks for the reference draw-off.
Status makeDrawOffProfile(const BuildingDrawOptions& options, const loads::BuildingDescription& building,
                          const Parameters& initial, std::unique_ptr<DrawOffProfile>& profile);

}  // namespace tervalo::runner
