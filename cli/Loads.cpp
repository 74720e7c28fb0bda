#include "cli/Loads.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "cli/Files.h"
#include "cli/Run.h"
#include "loads/ProfileFile.h"
#include "loads/ProfileSummary.h"
#include "runner/ReferenceYear.h"
#include "runner/Sources.h"

namespace tervalo::cli {

namespace {

// The draw-off of every step of `source`.
Status recordDrawOff(runner::InputSource& source, loads::DrawFlowSeries& flow) {
    Status status = source.open();
    runner::SourceRow row;
    while (status.ok() && source.next(row, status)) {
        for (long i = 0; i < row.steps; ++i) {
            flow.push_back(row.inputs.buildingDrawFlow);
        }
    }
    return status;
}

std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

void writeProfileSummary(const loads::ProfileSummary& summary, const std::string& draw,
                         const loads::BuildingDescription& building, std::ostream& out) {
    constexpr double percent = 100.0;
    out << "draw-off profile: " << draw << ", " << fixed(loads::totalDwellings(building), 0)
        << " dwellings, " << fixed(loads::totalOccupants(building), 0) << " occupants, "
        << fixed(summary.days, 0) << " days\n";
    out << "  litres a day: " << fixed(summary.litresPerDay, 1) << " for the building, "
        << fixed(summary.litresPerDwellingDay, 1) << " per dwelling, "
        << fixed(summary.litresPerPersonDay, 1) << " per person\n";
    out << "  peak flow: " << fixed(summary.peakFlow, 1) << " l/h\n";
    out << "  share of the volume by hour of the day:\n";
    for (int hour = 0; hour < 24; ++hour) {
        out << (hour % 6 == 0 ? "   " : "") << ' ' << (hour < 10 ? "0" : "") << hour << "h "
            << fixed(percent * summary.hourShare[static_cast<std::size_t>(hour)], 1) << " %"
            << (hour % 6 == 5 ? "\n" : "");
    }
}

}  // namespace

Status loadsCommand(const LoadsOptions& options, Console& console) {
    if (options.days <= 0) {
        return Status::badInput("--days " + std::to_string(options.days) + ": must be at least 1");
    }
    RunOptions run;
    run.settings = options.settings;
    run.building = options.building;
    run.site = options.site;
    if (run.building.draw.empty()) {
        run.building.draw = "reference";
    }
    Status status = validateRunOptions(run);
    if (!status.ok()) {
        return status;
    }
    Parameters parameters{};
    runner::ResolvedBuilding building;
    if (!(status = resolveParameters(run, parameters, &building)).ok()) {
        return status;
    }
    std::unique_ptr<runner::DrawOffProfile> profile;
    if (!(status = runner::makeDrawOffProfile(run.building, building.description, parameters, profile))
             .ok()) {
        return status;
    }

    // The tappings meet the reference year's cold water.
    const long steps = options.days * loads::stepsPerDay;
    const runner::ReferenceYear year(runner::ReferenceYearOptions{.site = options.site});
    runner::ReferenceYearSource weather(year, steps);
    runner::DrawOffSource source(weather, *profile);
    loads::DrawFlowSeries flow;
    flow.reserve(static_cast<std::size_t>(steps));
    if (!(status = recordDrawOff(source, flow)).ok()) {
        return status;
    }
    const loads::ProfileSummary summary = loads::summarizeProfile(
        flow, loads::totalDwellings(building.description), loads::totalOccupants(building.description));

    OutputSet outputs(console);
    std::ostream* csv = outputs.addRequired("--output", options.outputPath);
    if (!outputs.status().ok()) {
        return outputs.status();
    }
    loads::writeDrawProfileCsv(*csv, flow);
    if (!(status = outputs.commit()).ok()) {
        return status;
    }
    // Standard output carries the profile written there, and nothing else.
    writeProfileSummary(summary, run.building.draw, building.description,
                        outputs.writesStandardOutput() ? console.err : console.out);
    return Status::success();
}

}  // namespace tervalo::cli
