// Running a sweep: every variant of a plan over a base case, on several
// workers, the results handed over in plan order.
//
//   validate every variant; load every distinct input once
//   workers (one ModelLanes each) take the next variants in plan order, four
//   at a time, and step them together, one variant in each lane
//   the caller's thread hands each result to `row` in plan order, as soon as
//   it and all before it are done
//
// Inputs shared by variants are computed once into an immutable series and
// read by every worker through a source over it: the reference year once
// per distinct site (525,600 steps, 25 MB; past precomputedYearLimit sites
// the year's tables only), an input file and a draw-off profile file once
// per path.
// A worker may run ahead of the oldest result not yet handed over by at most
// a window of a few variants per worker, so memory stays flat in the number
// of variants.
#pragma once

#include <atomic>
#include <functional>
#include <istream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "loads/DrawProfile.h"
#include "model/ModelLanes.h"
#include "runner/BuildingDraw.h"
#include "runner/ReferenceYear.h"
#include "runner/Simulation.h"
#include "runner/Summary.h"
#include "runner/WeatherSource.h"
#include "runner/Sweep.h"

namespace tervalo::runner {

// One input read by many variants: the six inputs of each row, held for a
// variant's input step, and the parameter changes of an input file's
// parameter columns.
struct InputSeries {
    struct Change {
        std::size_t row = 0;                     // the row from which the changes act
        std::string where;                       // "weather.csv:12: ", for warnings
        std::vector<ParameterSetting> settings;  // the changes
    };

    std::vector<ExternalInputs> rows;  // the inputs of every row, in order
    std::vector<Change> changes;       // by row, ascending
    bool repeats = false;              // the reference year, which wraps past its end
    // A reference year not computed into `rows` (past the sweep's first
    // precomputedYearLimit sites): its inputs computed step by step, the same bits.
    std::unique_ptr<const ReferenceYear> year;
};

// Distinct reference-year sites whose inputs a sweep computes into arrays
// (25 MB each); further sites share the year's small tables instead and
// compute each step's inputs as the run goes.
inline constexpr std::size_t precomputedYearLimit = 16;

// Draw-off series (4 MB each) that a sweep computes once for the variants
// that share them; further ones are computed by each variant.
inline constexpr std::size_t sharedDrawSeriesLimit = 16;

// A source over a shared series: what CsvSource or ReferenceYearSource yields
// over the same input, read from memory.
class SeriesSource : public InputSource {
public:
    // `steps` limits a repeating series (0: once through); `stepsPerRow` is
    // the variant's input step in steps.
    SeriesSource(const InputSeries& series, long steps, long stepsPerRow);

    bool next(SourceRow& row, Status& status) override;
    // The rows up to the next one with parameter changes, when each lasts one step.
    std::span<const ExternalInputs> nextStretch(long most) override;
    long plannedSteps() const override;
    std::string where() const override { return where_; }

private:
    const InputSeries& series_;  // read only
    long limit_;                 // rows to yield
    long stepsPerRow_;           // steps each row lasts
    long row_ = 0;               // the next row
    std::size_t change_ = 0;     // the next change
    std::string where_;          // of the last row with changes
};

// The inputs of a sweep, each computed once.
class SharedInputs {
public:
    // Loads the input of `run` unless an earlier case already did;
    // `standardInput` is read for the path "-"; a reference year is computed
    // on `workers` threads.
    Status load(const RunCase& run, std::istream* standardInput, unsigned workers = 1);

    // The series of `run`, loaded before.
    const InputSeries& series(const RunCase& run) const;

    // A weather file's series for one site stage and one plane; the file is
    // read once, its site series computed once per site stage, its plane
    // series once per plane and sky.
    struct Weather {
        std::string path;
        weather::SiteOptions siteOptions;
        weather::PlaneOptions planeOptions;
        std::shared_ptr<const weather::WeatherData> data;
        std::shared_ptr<const weather::SiteSeries> site;
        std::shared_ptr<const weather::PlaneSeries> plane;
        calendar::MonthCalendar months;  // the file's months
    };

    // The weather of `run` (with a weather file), loaded before.
    const Weather& weather(const RunCase& run) const;

    // Reads the draw-off profile file `path` unless an earlier case did.
    Status loadDrawProfile(const std::string& path);

    // The profile file `path` as read before, or null for one not read.
    const loads::DrawFlowSeries* drawProfile(const std::string& path) const;

    // Notes the draw-off series of `run` (makeDrawOffSeries; not a profile
    // file's, which loadDrawProfile keeps) while the variants are looked
    // through; computeDrawSeries() then computes, on `workers` threads, the
    // series that two variants or more share, at most sharedDrawSeriesLimit
    // of them. The others are computed by each variant, as a run alone does.
    void noteDrawSeries(const RunCase& run);
    Status computeDrawSeries(unsigned workers);

    // The series of `run` computed before, or null.
    const loads::DrawFlowSeries* drawSeries(const RunCase& run) const;

    // The reference draw-off that a weather file's runs draw unless a
    // draw-off source replaces it.
    const ReferenceDrawOff& referenceDrawOff() const { return referenceDrawOff_; }

    // What the weather files' summaries warn of, each with its file.
    const std::vector<std::string>& warnings() const { return warnings_; }

private:
    Status loadWeather(const RunCase& run);
    const Weather* findWeather(const RunCase& run) const;

    std::vector<Weather> weathers_;
    struct DrawProfile {
        std::string path;              // the profile file as the case names it
        loads::DrawFlowSeries flow;    // its flows, l/h per step
    };
    std::vector<DrawProfile> drawProfiles_;
    struct DrawSeries {
        BuildingDrawOptions options;          // the draw, its litres per person and seed
        loads::BuildingDescription building;  // the building drawing it
        long variants = 0;                    // variants that run with it
        bool computed = false;                // `flow` holds the series
        loads::DrawFlowSeries flow;           // l/h per step
    };
    DrawSeries* findDrawSeries(const RunCase& run);
    const DrawSeries* findDrawSeries(const RunCase& run) const;
    std::vector<DrawSeries> drawSeries_;
    ReferenceDrawOff referenceDrawOff_;
    std::vector<std::string> warnings_;

    struct Entry {
        std::string path;  // the input file, or empty for the reference year
        Site site;         // the reference year's site
        std::shared_ptr<const InputSeries> series;
    };
    const Entry* find(const RunCase& run) const;

    std::vector<Entry> entries_;
};

// One variant's outcome.
struct VariantResult {
    Variant variant;                    // number, name, values as given
    RunCase run;                        // the case it ran
    RunSummary summary;                 // its summary, without the audit; months only for a run past its first month
    std::vector<std::string> warnings;  // parameter warnings of its run, with where they arose
};

struct Shard {
    long index = 0;  // 0-based: this slice holds the variants n with (n - 1) % count == index
    long count = 1;  // slices in all
};

struct SweepSettings {
    unsigned jobs = 0;                          // workers; 0: one per core the process may use
    Shard shard;                                // the slice of the plan to run
    std::istream* standardInput = nullptr;      // read for an input path "-"
    const std::atomic<bool>* cancel = nullptr;  // when set, no further variant starts
    bool lanes = true;                          // false: each variant alone on a lone model (the same bits, slower)
};

struct SweepCallbacks {
    // Warnings of the shared inputs (a weather file's gaps), before start.
    std::function<void(const std::string& message)> warn;
    // After validation, before the first variant: the variants to run.
    std::function<void(long variants)> start;
    // Each result, in plan order, on the thread that called runSweep; a
    // failure stops the sweep with that status.
    std::function<Status(const VariantResult& result)> row;
};

struct SweepOutcome {
    Status status;           // the first failure, if any
    bool cancelled = false;  // stopped by the cancel flag
    long variantsDone = 0;   // results handed to `row`
};

// Variants of the shard, in plan order: their numbers from 1.
long shardSize(long planSize, const Shard& shard);
long shardVariant(long position, const Shard& shard);

// Runs the variant numbered `number` of `plan` over `base` on `simulation`,
// as every worker of runSweep does: over `inputs`, which have loaded the
// variant's input, and stopped when `cancel` is set. A failure names the
// variant.
Status runSweepVariant(const SweepPlan& plan, const RunCase& base, const SharedInputs& inputs,
                       const std::atomic<bool>* cancel, Simulation& simulation, long number,
                       VariantResult& result);

// Runs the variants numbered `numbers` (at most modelLaneCount of them) side
// by side on `lanes`, as runSweep's workers run them, each into the same
// place of `results` and `statuses`: every variant's result and status the
// bits that runSweepVariant gives it alone. A variant that fails, or ends
// before the others, leaves them running; one whose meters end non-finite
// is run again alone (keepsLoneRunBits).
void runSweepVariants(const SweepPlan& plan, const RunCase& base, const SharedInputs& inputs,
                      const std::atomic<bool>* cancel, ModelLanes& lanes, std::span<const long> numbers,
                      std::span<VariantResult> results, std::span<Status> statuses);

// Runs the variants of `settings.shard` of `plan` over `base`. Nothing runs
// when a variant or an input is bad.
SweepOutcome runSweep(const SweepPlan& plan, const RunCase& base, const SweepSettings& settings,
                      const SweepCallbacks& callbacks);

// The number of workers that `jobs` asks for: itself, or for 0 one per core
// that the process may run on (its affinity, as a batch system sets it).
unsigned workerCount(unsigned jobs);

}  // namespace tervalo::runner
