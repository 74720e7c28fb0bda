// One run as every host describes it: the initial parameters and how they
// came about, the settings of the run around the model, and the one
// function that runs it.
//
//   source    the input CSV (its rows held inputStepSeconds each), a weather
//             file's series, or else the reference year of `site`, each
//             repeated past its end; the draw-off of `building` put over it
//             (runner/BuildingDraw.h)
//   run       runner::Simulation over the source, at most `steps` steps
//   summary   the meters at every month's end and after the last step,
//             summarised (runner/Summary.h), with the plant's comfort,
//             stagnation and extreme temperatures (runner/PlantFigures.h)
//             and, unless the host leaves it out, the energy-balance audit
//             (runner/EnergyAudit.h)
//
// The tervalo program and the Python package run their cases through
// simulateCase(), so that a case gives the same figures, bit for bit, from
// both; a sweep's workers run the same steps over inputs they share, four
// cases at a time through simulateCasesInLanes(). A setting added here is
// added to all of them.
#pragma once

#include <atomic>
#include <istream>
#include <span>
#include <string>
#include <vector>

#include "core/Step.h"
#include "model/ModelLanes.h"
#include "model/Tervalo.h"
#include "runner/BuildingDraw.h"
#include "runner/ParameterSettings.h"
#include "runner/ReferenceYear.h"
#include "runner/Simulation.h"
#include "runner/Status.h"
#include "runner/Summary.h"
#include "runner/WeatherSource.h"
#include "weather/MinuteWeather.h"
#include "weather/SolarPosition.h"

namespace tervalo::runner {

// Everything that defines one run: its initial parameters, how they came
// about, and the settings of the run around the model.
//
//   parameters = fileParameters, then the building (when one is described),
//                then settings, then a variant's parameter values
//
// so that a variant changing the building re-derives the draw split under
// the same --set values, as "tervalo run" with its options would.
struct RunCase {
    Parameters parameters = defaultParameters();      // initial parameters of the model, as resolved
    Parameters fileParameters = defaultParameters();  // the defaults and the parameter file's lines
    std::vector<NamedText> buildingLines;             // the parameter file's dwellings and occupants lines
    std::vector<ParameterSetting> settings;           // written after the building (--set)
    BuildingDrawOptions building;                     // dwellings, occupants and the draw-off source
    ResolvedBuilding resolvedBuilding;                // the building in force, as resolved
    std::string inputPath;                            // input CSV, "-" for standard input; empty: the reference year
    std::string weatherPath;                          // EPW or TMY3 file instead (a sweep's); empty: none
    weather::SiteOptions weatherSite;                 // the weather file's site stage (overrides of its site)
    weather::PlaneOptions weatherPlane;               // the collector plane and sky over the weather file
    long inputStepSeconds = stepSeconds;              // model time each input row lasts, a multiple of the step
    long steps = 0;                                   // at most this many steps; 0: the whole input or one year
    Site site;                                        // location and collector of the reference year
};

// Derives `run.parameters` and `run.resolvedBuilding` from the rest.
Status resolveRunCase(RunCase& run);

// What a case runs over, opened or prepared by the host: the input CSV's
// stream and its name in messages, or a weather file's series or stream
// (the same steps, the stream without holding them), or neither
// for the reference year. `year`, when not null, is the reference year of
// the case's site computed beforehand (a host that runs many cases keeps
// it); otherwise simulateCase computes it.
struct CaseInput {
    std::istream* stream = nullptr;             // the input CSV of run.inputPath; null: none
    std::string name;                           // the CSV's name in messages
    const PreparedWeather* weather = nullptr;   // a weather file made into the plane's series; null: none
    WeatherStream* weatherStream = nullptr;     // a weather file streamed a record at a time, started; null: none
    const ReferenceYear* year = nullptr;        // the reference year of run.site, or null
    const loads::DrawFlowSeries* drawProfile = nullptr;  // the profile file of run.building.draw read
                                                          // beforehand (readDrawProfileFile), or null
    const loads::DrawFlowSeries* drawSeries = nullptr;   // the draw-off series of run.building computed
                                                          // beforehand (makeDrawOffSeries), or null
    // A host that runs many cases over inputs it shares (a sweep) gives its
    // own source over them instead of any of the above, and its model:
    InputSource* source = nullptr;                    // the host's source; null: one of the above
    bool sourceIsInputFile = false;                   // `source` reads an input CSV, whose draw-off stays
    const calendar::MonthCalendar* months = nullptr;  // the months of `source`; null: the reference year's
    Simulation* simulation = nullptr;                 // the model to run on; null: one of its own
    // The energy-balance audit costs a tenth of a run (the collector's balance
    // and every part's stored heat, each step): a host that shows no audit
    // (a sweep's tables) leaves it out, and summary.audit stays unavailable.
    bool audit = true;                                // fill summary.audit
};

// Runs `run` from run.parameters over `input`, shows every step to
// `observers` and fills `summary` (its months in the weather file's
// calendar). When `cancel` is set during the run, the run stops before its
// next input row (or, over a sweep's shared series, before its next stretch
// of at most a day's rows) and the status says it was cancelled. Opens no file but
// the draw-off profile that run.building names, unless input.drawProfile or
// input.drawSeries holds it.
Status simulateCase(const RunCase& run, const CaseInput& input, std::span<RunObserver* const> observers,
                    RunSummary& summary, const std::atomic<bool>* cancel = nullptr);

// One case of simulateCasesInLanes().
struct LaneCase {
    const RunCase* run = nullptr;              // the case; null: its lane idles
    CaseInput input;                           // as simulateCase takes it; `simulation` is not used
    std::span<RunObserver* const> observers;   // told of warnings, the start and the finish or the
                                               // abandonment; never of a step (the lanes show none)
    RunSummary* summary = nullptr;             // filled when the case succeeds
    Status status;                             // what simulateCase would return for it
};

// Runs up to modelLaneCount cases side by side on `lanes` (runner/Simulation.h,
// runInLanes), each with every figure of its summary, warning and failure
// the bits that simulateCase gives it alone; a case that fails or ends
// early leaves the others running. A case with the audit runs alone before
// the others, on a model of its own: the audit reads the whole of the
// model's state after every step, which the lanes do not show.
void simulateCasesInLanes(ModelLanes& lanes, std::span<LaneCase> cases, const std::atomic<bool>* cancel = nullptr);

// Whether a case's summary from the lanes has the bits of its run alone. A
// NaN is the one value whose bits may differ between the lanes and a lone
// model (its sign and payload, model/ModelLanes.h), and every NaN a model
// makes reaches the meters, where it stays: a case whose meters all end
// finite has every figure of its run alone. One that does not is run again
// alone by the hosts that run cases in lanes (runSweepVariants, the Python
// package's chunks), so that even its NaNs are those of `tervalo run`.
bool keepsLoneRunBits(const RunSummary& summary);

}  // namespace tervalo::runner
