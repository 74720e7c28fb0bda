/*
 * Runs a slice of a sweep in two phases: the calling thread first loads and checks what the
 * variants need, then worker threads run them while it hands results over in order. Loading fills
 * a SharedInputs, which stays unchanged once the workers start, so they read it without a lock.
 * Workers claim ranges of positions from a counter, wait until these fit a ring of slots, run
 * them, and mark the slots ready. The calling thread empties the slots in position order, which
 * frees room for later claims. A failure or the cancel flag ends that loop; the workers are then
 * stopped and joined before the shared state goes away.
 */
#include "runner/SweepRun.h"

#ifdef __linux__
#include <sched.h>
#endif

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <utility>

#include "runner/BuildingDraw.h"
#include "runner/InputFile.h"
#include "runner/Observers.h"
#include "runner/ReferenceYear.h"
#include "runner/RunCase.h"
#include "runner/Sources.h"

namespace tervalo::runner {

namespace {

constexpr std::string_view standardInputName = "standard input";
constexpr std::string_view standardInputPath = "-";
constexpr long lanesPerWorker = static_cast<long>(modelLaneCount);  // variants a worker runs at once, one per lane
// Must be no smaller than a batch: work() waits until the last position of its batch fits the
// window, and a batch that could not fit would wait forever.
constexpr long windowPerWorker = 2 * lanesPerWorker;  // results a worker may run ahead of the oldest one not handed over
constexpr std::chrono::milliseconds cancelPoll{50};  // how often a waiting caller looks at the cancel flag

// Compares bytes, so two sites match when they are identical to the bit. A mismatch leads to a
// further series, not to a variant running over another site's inputs.
bool sameSite(const Site& a, const Site& b) { return std::memcmp(&a, &b, sizeof(Site)) == 0; }

// Keeps the parameter warnings of one run.
class WarningCollector : public RunObserver {
public:
    explicit WarningCollector(std::vector<std::string>& warnings) : warnings_(warnings) {}
    void warn(const std::string& message) override { warnings_.push_back(message); }
    void afterStep(long, const MeterArray&) override {}

private:
    std::vector<std::string>& warnings_;
};

// Reads the whole stream into memory. The number of steps a row lasts is not kept, because
// variants may differ in it; SeriesSource puts in the variant's own.
Status loadCsv(std::istream& stream, const std::string& name, InputSeries& series) {
    CsvSource source(stream, name, 1);
    Status status = source.open();
    if (!status.ok()) {
        return status;
    }
    SourceRow row;
    // The loop ends at the end of the input as well as on a bad row; `status` tells the two apart.
    // After a failure `series` holds the rows read so far, and load() drops it.
    while (source.next(row, status)) {
        if (!row.changes.empty()) {
            // The size before the push below is the index of this row: changes on the third row
            // are stored with row 2. Swapping the two pushes would shift the changes by one row.
            series.changes.push_back({series.rows.size(), source.where(), row.changes});
        }
        series.rows.push_back(row.inputs);
    }
    return status;
}

// A slot of the reorder window: the result of one variant, once done.
struct Slot {
    bool ready = false;  // the result is in
    Status status;       // the run's outcome
    // Swapped in and out rather than copied, so its vectors keep their storage from one variant to
    // the next.
    VariantResult result;
};

// What the workers and the caller share while a sweep runs.
struct Engine {
    // Holds references, so the plan, case, inputs and settings must outlive the worker threads;
    // runSweep() joins them before it returns.
    Engine(const SweepPlan& plan, const RunCase& base, const SharedInputs& inputs,
           const SweepSettings& settings)
        : plan(plan), base(base), inputs(inputs), settings(settings) {}

    const SweepPlan& plan;
    const RunCase& base;
    const SharedInputs& inputs;
    const SweepSettings& settings;
    // These three are set before the first thread starts and only read afterwards, so they need no
    // lock.
    long total = 0;   // variants of the shard
    long batch = 1;   // variants a worker takes at a time
    long window = 0;  // slots

    // Runs past `total` at the end of a sweep, since each worker adds a batch once more before it
    // finds nothing left.
    std::atomic<long> nextClaim{0};  // the next position to take
    std::atomic<bool> stop{false};   // no further variant starts
    std::mutex mutex;
    std::condition_variable filled;  // a slot became ready
    std::condition_variable freed;   // the caller handed a result over
    std::vector<Slot> slots;
    // Guarded by `mutex`, as are the `ready` flags of the slots. Together with `window` it tells
    // which positions may use a slot.
    long handedOver = 0;  // positions before this are handed over

    // Relaxed order is enough because no other data is published through the flag. A null pointer
    // means that the sweep cannot be cancelled.
    bool cancelled() const {
        return settings.cancel != nullptr && settings.cancel->load(std::memory_order_relaxed);
    }
};

// The model or models of a worker, made when first needed.
struct WorkerModels {
    // Kept for the life of the worker, so a model is built once and used for batch after batch. A
    // worker may end up with both, for example when the last batch has a single variant left over.
    std::optional<ModelLanes> lanes;
    std::optional<Simulation> lone;
};

// The variants at `positions` (at most one per lane) side by side on the
// worker's lanes, each into its slot. The one loop in which a worker runs
// variants. A batch of one variant runs on a lone model instead: on the
// lanes it would step three idle ones with it.
void runBatch(WorkerModels& models, Engine& engine, std::span<const long> positions) {
    std::array<long, modelLaneCount> numbers{};
    std::array<VariantResult, modelLaneCount> results;
    std::array<Status, modelLaneCount> statuses;
    const std::size_t count = positions.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Touched without the lock: work() has waited until the position lies in the window, so
        // the slot's earlier result is handed over and no other worker holds the slot. With a
        // window of 16, position 17 takes slot 1 once position 1 is handed over.
        Slot& slot = engine.slots[static_cast<std::size_t>(positions[i] % engine.window)];
        numbers[i] = shardVariant(positions[i], engine.settings.shard);
        std::swap(results[i], slot.result);  // the slot's vectors reused
    }
    try {
        // The two branches give the same bits, so how the variants fall into batches does not show
        // in the results.
        if (count == 1) {
            Simulation& lone = models.lone ? *models.lone : models.lone.emplace(engine.base.parameters);
            statuses[0] = runSweepVariant(engine.plan, engine.base, engine.inputs, engine.settings.cancel, lone,
                                          numbers[0], results[0]);
        } else {
            ModelLanes& lanes = models.lanes ? *models.lanes : models.lanes.emplace();
            runSweepVariants(engine.plan, engine.base, engine.inputs, engine.settings.cancel, lanes,
                             std::span<const long>(numbers.data(), count),
                             std::span<VariantResult>(results.data(), count), std::span<Status>(statuses.data(), count));
        }
    } catch (const std::bad_alloc&) {
        // An exception that left the thread would end the process, so it becomes a status. The
        // whole batch gets it, as it is not known here which variants were complete.
        statuses.fill({StatusCode::internalError, "out of memory"});
    }
    {
        // Result and status go in before `ready`, under the lock the caller holds when it reads
        // them, so it cannot see a half-filled slot.
        const std::lock_guard<std::mutex> lock(engine.mutex);
        for (std::size_t i = 0; i < count; ++i) {
            Slot& slot = engine.slots[static_cast<std::size_t>(positions[i] % engine.window)];
            std::swap(slot.result, results[i]);
            slot.status = std::move(statuses[i]);
            slot.ready = true;
        }
    }
    engine.filled.notify_all();
}

// The body of a worker thread: claim a batch, wait for room, run it, and repeat until the shard is
// used up or the sweep is stopped.
void work(Engine& engine) {
    WorkerModels models;
    std::vector<long> positions;
    for (;;) {
        if (engine.stop.load() || engine.cancelled()) {
            return;
        }
        // One atomic step gives the whole range to this worker. With 10 variants and batches of 4
        // the claims start at 0, 4 and 8, the last cut to two positions; a claim of 12 ends the
        // worker.
        const long first = engine.nextClaim.fetch_add(engine.batch);
        if (first >= engine.total) {
            return;
        }
        const long last = std::min(first + engine.batch, engine.total);
        {
            std::unique_lock<std::mutex> lock(engine.mutex);
            // Waiting for the last position of the batch covers the earlier ones. The worker with
            // the oldest batch gets through, since everything before it is handed over without its
            // help, so the workers cannot block each other. The cancel flag is not tested here:
            // the caller notices it, sets `stop` and wakes the waiters.
            engine.freed.wait(lock, [&] { return engine.stop.load() || last - 1 < engine.handedOver + engine.window; });
        }
        // The claimed positions stay unfilled, which is harmless because the caller has stopped
        // waiting for slots by the time it sets `stop`.
        if (engine.stop.load()) {
            return;
        }
        positions.clear();
        for (long position = first; position < last; ++position) {
            positions.push_back(position);
        }
        runBatch(models, engine, positions);
    }
}

}  // namespace

// The limit counts rows. A repeating series with `steps` set yields that many, wrapping or
// stopping short as needed; with 0 it yields one year. An input file yields its own rows whatever
// `steps` says.
SeriesSource::SeriesSource(const InputSeries& series, long steps, long stepsPerRow)
    : series_(series),
      limit_(series.repeats && steps != 0 ? steps
             : series.year != nullptr     ? ReferenceYear::stepCount
                                          : static_cast<long>(series.rows.size())),
      stepsPerRow_(stepsPerRow) {}

// 0 for an input file, whose length is not cut by the case's steps here.
long SeriesSource::plannedSteps() const { return series_.repeats ? limit_ : 0; }

bool SeriesSource::next(SourceRow& row, Status& status) {
    status = Status::success();
    if (row_ >= limit_) {
        return false;
    }
    if (series_.year != nullptr) {
        // Computed anew for each call, since this series has no rows in memory; the index wraps at
        // the end of the year.
        row.inputs = series_.year->inputsAt(row_ % ReferenceYear::stepCount);
        row.steps = stepsPerRow_;
        row.changes.clear();
        ++row_;
        return true;
    }
    // An input file without rows has a limit of 0 and has returned above, so the size is not zero
    // in this division.
    const std::size_t index = static_cast<std::size_t>(row_ % static_cast<long>(series_.rows.size()));
    row.inputs = series_.rows[index];
    row.steps = stepsPerRow_;
    // One cursor is enough because the changes ascend by row. It is not set back when the rows
    // wrap: the series that repeats is the reference year, which has no changes.
    if (change_ < series_.changes.size() && series_.changes[change_].row == index) {
        const InputSeries::Change& change = series_.changes[change_];
        row.changes.assign(change.settings.begin(), change.settings.end());
        where_ = change.where;
        ++change_;
    } else {
        // The caller may pass the same row again, so the changes of an earlier row must go, or
        // they would act a second time.
        row.changes.clear();
    }
    ++row_;
    return true;
}

// Hands out rows in place, without copying, and moves on past them. An empty span means that the
// next row has to come through next(). It mixes freely with next(), as both advance the same
// `row_`.
std::span<const ExternalInputs> SeriesSource::nextStretch(long most) {
    // A year kept as tables has no array to point into, and a plain span of rows cannot say that a
    // row lasts several steps.
    if (series_.year != nullptr || stepsPerRow_ != 1 || row_ >= limit_ || series_.rows.empty()) {
        return {};
    }
    const long size = static_cast<long>(series_.rows.size());
    const long index = row_ % size;
    // The nearest of three ends: the array's, the limit's and the caller's. With 10 rows, row 3
    // next, `most` 5 and a change at row 6, this gives 8 and the change cuts it to 6, so rows 3 to
    // 5 are returned. The next call starts at 6 and returns nothing.
    long end = std::min({size, index + (limit_ - row_), index + most});
    if (change_ < series_.changes.size()) {
        const long changed = static_cast<long>(series_.changes[change_].row);
        if (changed >= index) {
            end = std::min(end, changed);  // that row comes through next(), with its changes
        }
    }
    if (end <= index) {
        return {};
    }
    row_ += end - index;
    return {series_.rows.data() + index, static_cast<std::size_t>(end - index)};
}

// Decides whether two cases share one site series. An option that affects the series must be
// compared here, or variants that differ in it alone would run over the same weather.
bool sameSiteOptions(const weather::SiteOptions& a, const weather::SiteOptions& b) {
    return a.latitude == b.latitude && a.longitude == b.longitude && a.timeZone == b.timeZone &&
           a.deltaT == b.deltaT && a.coldWater.source == b.coldWater.source &&
           a.coldWater.constant == b.coldWater.constant && a.shape == b.shape;
}

// The same rule for the plane series: what shapes it has to be compared.
bool samePlaneOptions(const weather::PlaneOptions& a, const weather::PlaneOptions& b) {
    return a.tilt == b.tilt && a.azimuth == b.azimuth && a.sky == b.sky && a.albedo == b.albedo;
}

// Paths are compared as text, so two spellings of one file count as two files and are read twice.
const SharedInputs::Weather* SharedInputs::findWeather(const RunCase& run) const {
    for (const Weather& entry : weathers_) {
        if (entry.path == run.weatherPath && sameSiteOptions(entry.siteOptions, run.weatherSite) &&
            samePlaneOptions(entry.planeOptions, run.weatherPlane)) {
            return &entry;
        }
    }
    return nullptr;
}

// The pointer is not checked: loadWeather() must have succeeded for this case. The reference
// points into a vector that a later load may move, so it should be taken after loading is
// finished, as the workers do.
const SharedInputs::Weather& SharedInputs::weather(const RunCase& run) const { return *findWeather(run); }

// Works in three stages, file, site and plane, and reuses the first two from earlier entries where
// they match. Two variants with the same file and site but tilts of 30 and 45 degrees share the
// records, site series and months; the second computes just its plane.
Status SharedInputs::loadWeather(const RunCase& run) {
    if (findWeather(run) != nullptr) {
        return Status::success();
    }
    Weather entry;
    entry.path = run.weatherPath;
    entry.siteOptions = run.weatherSite;
    entry.planeOptions = run.weatherPlane;
    // Goes on past the first entry of the same file, since that one may be for another site and a
    // later one for the right site.
    for (const Weather& other : weathers_) {
        if (other.path == run.weatherPath) {
            entry.data = other.data;
            if (sameSiteOptions(other.siteOptions, run.weatherSite)) {
                entry.site = other.site;
                entry.months = other.months;
            }
        }
    }
    if (entry.data == nullptr) {
        auto data = std::make_shared<weather::WeatherData>();
        Status status = readWeather(run.weatherPath, *data);
        if (!status.ok()) {
            return status;
        }
        if (data->records.empty()) {
            return Status::badInput(run.weatherPath + ": the file has no weather records");
        }
        entry.data = std::move(data);
    }
    if (entry.site == nullptr) {
        auto site = std::make_shared<weather::SiteSeries>();
        Status status = prepareSite(*entry.data, run.weatherSite, *site);
        if (!status.ok()) {
            return status;
        }
        // Must come before the move on the next line, which empties `site`.
        entry.months = weatherCalendar(*site);
        entry.site = std::move(site);
    }
    auto plane = std::make_shared<weather::PlaneSeries>();
    weather::computePlaneSeries(*entry.site, run.weatherPlane, *plane);
    for (const std::string& warning :
         weather::summarizeWeather(*entry.data, *entry.site, run.weatherPlane, *plane).warnings) {
        const std::string message = run.weatherPath + ": " + warning;
        // A file loaded for several planes can give the same warning each time; it is kept once.
        if (std::find(warnings_.begin(), warnings_.end(), message) == warnings_.end()) {
            warnings_.push_back(message);
        }
    }
    entry.plane = std::move(plane);
    // Reached when every stage has succeeded, so a failure leaves no half-made entry for
    // findWeather() to return.
    weathers_.push_back(std::move(entry));
    return Status::success();
}

// An empty path stands for the reference year, which depends on the site. For an input file the
// site is ignored, so variants at different sites share its rows.
const SharedInputs::Entry* SharedInputs::find(const RunCase& run) const {
    for (const Entry& entry : entries_) {
        if (entry.path == run.inputPath && (!run.inputPath.empty() || sameSite(entry.site, run.site))) {
            return &entry;
        }
    }
    return nullptr;
}

// A weather file takes precedence over an input path. The input series is built apart and added to
// `entries_` at the end, so a failed load leaves nothing behind.
Status SharedInputs::load(const RunCase& run, std::istream* standardInput, unsigned workers) {
    if (!run.weatherPath.empty()) {
        return loadWeather(run);
    }
    if (find(run) != nullptr) {
        return Status::success();
    }
    auto series = std::make_shared<InputSeries>();
    std::size_t years = 0;
    for (const Entry& entry : entries_) {
        years += entry.path.empty() ? 1 : 0;
    }
    // Counted in the order in which cases are loaded: the first 16 distinct sites get arrays,
    // about 400 MB together, and the 17th and later ones keep the tables.
    if (run.inputPath.empty() && years >= precomputedYearLimit) {
        series->year = std::make_unique<const ReferenceYear>(ReferenceYearOptions{.site = run.site});
        series->repeats = true;
    } else if (run.inputPath.empty()) {
        // The year in as many stretches as there are workers; each step is
        // computed on its own, so the stretches give the same bits as one pass.
        const ReferenceYear year(ReferenceYearOptions{.site = run.site});
        series->rows.resize(static_cast<std::size_t>(ReferenceYear::stepCount));
        // At least one stretch, even for `workers` 0, and no more than there are steps.
        const long stretches = std::max(1L, std::min<long>(workers, ReferenceYear::stepCount));
        const auto fill = [&](long stretch) {
            // Neighbouring stretches compute their common bound by the same formula, so no step is
            // left out or done twice. With 525,600 steps in 7 stretches the first is 0 to 75,084
            // and the second starts at 75,085. The rows are sized beforehand and each thread
            // writes its own, so no lock is needed.
            const long first = ReferenceYear::stepCount * stretch / stretches;
            const long last = ReferenceYear::stepCount * (stretch + 1) / stretches;
            for (long step = first; step < last; ++step) {
                series->rows[static_cast<std::size_t>(step)] = year.inputsAt(step);
            }
        };
        std::vector<std::thread> threads;
        for (long stretch = 1; stretch < stretches; ++stretch) {
            threads.emplace_back(fill, stretch);
        }
        // The calling thread takes the first stretch itself, so one thread fewer is started than
        // there are stretches.
        fill(0);
        for (std::thread& thread : threads) {
            thread.join();
        }
        series->repeats = true;
    } else if (run.inputPath == standardInputPath) {
        // The stream can be read through just once. Later cases with the same path find the stored
        // entry above and do not come here.
        if (standardInput == nullptr) {
            return Status::badInput("no standard input to read");
        }
        Status status = loadCsv(*standardInput, std::string(standardInputName), *series);
        if (!status.ok()) {
            return status;
        }
    } else {
        std::ifstream file;
        Status status = openInputFile(run.inputPath, file);
        if (!status.ok()) {
            return status;
        }
        status = loadCsv(file, run.inputPath, *series);
        if (!status.ok()) {
            return status;
        }
    }
    entries_.push_back({run.inputPath, run.site, std::move(series)});
    return Status::success();
}

const InputSeries& SharedInputs::series(const RunCase& run) const { return *find(run)->series; }

Status SharedInputs::loadDrawProfile(const std::string& path) {
    if (drawProfile(path) != nullptr) {
        return Status::success();
    }
    DrawProfile profile{path, {}};
    Status status = readDrawProfileFile(path, profile.flow);
    if (!status.ok()) {
        return status;
    }
    drawProfiles_.push_back(std::move(profile));
    return Status::success();
}

// The pointer leads into a vector that loadDrawProfile() may move when it adds a file, so it is to
// be kept only once loading is over.
const loads::DrawFlowSeries* SharedInputs::drawProfile(const std::string& path) const {
    for (const DrawProfile& profile : drawProfiles_) {
        if (profile.path == path) {
            return &profile.flow;
        }
    }
    return nullptr;
}

namespace {

// The sources a variant runs over, built over the sweep's shared inputs.
struct VariantSources {
    // One of the two is filled for a variant. The CaseInput points to it, so this object must stay
    // in place until the run has ended.
    std::optional<WeatherSource> weather;
    std::optional<SeriesSource> series;
};

// The case of variant `number` into `result` and what it runs over into
// `input`, as every worker runs it (runner/RunCase.h): over the sweep's
// shared inputs, without the audit.
Status prepareVariant(const SweepPlan& plan, const RunCase& base, const SharedInputs& inputs, long number,
                      VariantResult& result, VariantSources& sources, CaseInput& input) {
    // `result` may still hold an earlier variant from its slot, so the variant and case are
    // written over and the warnings cleared before the run adds to them.
    plan.variant(number, result.variant);
    Status status = applyVariant(plan, result.variant, base, result.run);
    if (!status.ok()) {
        return status;
    }
    result.warnings.clear();
    const RunCase& run = result.run;
    const SharedInputs::Weather* weather = run.weatherPath.empty() ? nullptr : &inputs.weather(run);
    input = CaseInput{};
    input.audit = false;  // no table of the sweep shows it
    input.drawProfile = inputs.drawProfile(drawProfilePath(run.building));  // read once, or null
    input.drawSeries = inputs.drawSeries(run);                              // shared, or null
    if (weather != nullptr) {
        // Steps of 0 mean the whole length of the weather file's site series.
        const long steps = run.steps != 0 ? run.steps : static_cast<long>(weather->site->steps);
        input.source =
            &sources.weather.emplace(*weather->site, *weather->plane, inputs.referenceDrawOff(), steps);
        input.months = &weather->months;
    } else {
        // Turns the input step from seconds into model steps per row: at 60 seconds a step, an
        // input step of 900 seconds makes each row last 15 steps.
        input.source =
            &sources.series.emplace(inputs.series(run), run.steps, run.inputStepSeconds / stepSeconds);
        input.sourceIsInputFile = !run.inputPath.empty();
    }
    return Status::success();
}

}  // namespace

Status runSweepVariant(const SweepPlan& plan, const RunCase& base, const SharedInputs& inputs,
                       const std::atomic<bool>* cancel, Simulation& simulation, long number,
                       VariantResult& result) {
    VariantSources sources;
    CaseInput input;
    Status status = prepareVariant(plan, base, inputs, number, result, sources, input);
    if (!status.ok()) {
        return status;
    }
    input.simulation = &simulation;
    WarningCollector warnings(result.warnings);
    RunObserver* observers[] = {&warnings};
    status = simulateCase(result.run, input, observers, result.summary, cancel);
    if (!status.ok()) {
        // The code is kept and just the text gains the variant's description, so the caller can
        // still tell kinds of failure apart.
        return Status{status.code, plan.describe(result.variant) + ": " + status.message};
    }
    return Status::success();
}

void runSweepVariants(const SweepPlan& plan, const RunCase& base, const SharedInputs& inputs,
                      const std::atomic<bool>* cancel, ModelLanes& lanes, std::span<const long> numbers,
                      std::span<VariantResult> results, std::span<Status> statuses) {
    // The shortest span sets the count, which also keeps it within the fixed arrays below.
    const std::size_t count = std::min({numbers.size(), results.size(), statuses.size(), modelLaneCount});
    // The lane cases hold pointers into these arrays, so the arrays must outlive the call that
    // steps the lanes.
    std::array<VariantSources, modelLaneCount> sources;
    std::array<LaneCase, modelLaneCount> cases;
    std::array<std::optional<WarningCollector>, modelLaneCount> warnings;
    std::array<RunObserver*, modelLaneCount> observers{};
    for (std::size_t lane = 0; lane < count; ++lane) {
        VariantResult& result = results[lane];
        statuses[lane] = prepareVariant(plan, base, inputs, numbers[lane], result, sources[lane], cases[lane].input);
        if (!statuses[lane].ok()) {
            // Its `run` stays null, which the loop after the run takes as the sign to leave the
            // status set here alone.
            continue;  // its lane idles
        }
        observers[lane] = &warnings[lane].emplace(result.warnings);
        cases[lane].run = &result.run;
        cases[lane].observers = {&observers[lane], 1};
        cases[lane].summary = &result.summary;
    }
    simulateCasesInLanes(lanes, std::span<LaneCase>(cases.data(), count), cancel);
    std::optional<Simulation> alone;  // for a variant whose meters end non-finite
    for (std::size_t lane = 0; lane < count; ++lane) {
        if (cases[lane].run == nullptr) {
            continue;
        }
        if (!cases[lane].status.ok()) {
            const Status& status = cases[lane].status;
            statuses[lane] = Status{status.code, plan.describe(results[lane].variant) + ": " + status.message};
        } else if (!keepsLoneRunBits(results[lane].summary)) {
            statuses[lane] = runSweepVariant(plan, base, inputs, cancel,
                                             alone ? *alone : alone.emplace(base.parameters), numbers[lane],
                                             results[lane]);
        }
    }
}

namespace {

// Distinct draw-off series a sweep keeps count of while it looks through its
// variants, so that the count stays cheap in a plan of many buildings.
constexpr std::size_t drawSeriesNoted = 4 * sharedDrawSeriesLimit;

// Unlike ==, this tells 0.0 from -0.0 and finds a NaN equal to itself. Sharing on identical bits
// keeps a shared series the one the variant would compute by itself.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof(double)) == 0; }

// Compares the dwellings and occupants of each type. Anything else in the description that came to
// affect the draw-off series would have to be added.
bool sameBuilding(const loads::BuildingDescription& a, const loads::BuildingDescription& b) {
    for (std::size_t type = 0; type < a.dwellings.size(); ++type) {
        if (!sameBits(a.dwellings[type], b.dwellings[type]) || !sameBits(a.occupants[type], b.occupants[type])) {
            return false;
        }
    }
    return true;
}

// Whether `run` draws a series computed beforehand that the sweep may share.
bool drawsSharedSeries(const RunCase& run) {
    // Three conditions: a draw-off source replaces the input's own draw, it can be computed
    // beforehand as a series, and it is not a profile file, which is kept elsewhere.
    return replacesDrawOff(run.building, run.resolvedBuilding, !run.inputPath.empty()) &&
           drawOffIsSeries(run.building) && drawProfilePath(run.building).empty();
}

}  // namespace

const SharedInputs::DrawSeries* SharedInputs::findDrawSeries(const RunCase& run) const {
    if (!drawsSharedSeries(run)) {
        return nullptr;
    }
    for (const DrawSeries& entry : drawSeries_) {
        if (entry.options.draw == run.building.draw &&
            sameBits(entry.options.litresPerPerson, run.building.litresPerPerson) &&
            entry.options.seed == run.building.seed && sameBuilding(entry.building, run.resolvedBuilding.description)) {
            return &entry;
        }
    }
    return nullptr;
}

SharedInputs::DrawSeries* SharedInputs::findDrawSeries(const RunCase& run) {
    // Casting const away is allowed because this overload is called on an object that is not
    // const.
    return const_cast<DrawSeries*>(std::as_const(*this).findDrawSeries(run));
}

void SharedInputs::noteDrawSeries(const RunCase& run) {
    if (!drawsSharedSeries(run)) {
        return;
    }
    // Once 64 distinct series are noted, a new one is not counted and its variants compute it
    // themselves, while those already noted go on counting.
    if (DrawSeries* entry = findDrawSeries(run); entry != nullptr) {
        ++entry->variants;
    } else if (drawSeries_.size() < drawSeriesNoted) {
        drawSeries_.push_back({run.building, run.resolvedBuilding.description, 1, false, {}});
    }
}

Status SharedInputs::computeDrawSeries(unsigned workers) {
    std::vector<DrawSeries> shared;
    for (DrawSeries& entry : drawSeries_) {
        // Takes the first series that qualify in the order noted, not the most used. Counts of 3,
        // 1 and 2 keep the first and the third; one used by a single variant saves nothing by
        // being shared.
        if (entry.variants >= 2 && shared.size() < sharedDrawSeriesLimit) {
            shared.push_back(std::move(entry));
        }
    }
    drawSeries_ = std::move(shared);
    // Each series on its own thread, as many at once as there are workers.
    std::vector<Status> statuses(drawSeries_.size());
    std::atomic<std::size_t> next{0};
    const auto compute = [&] {
        // The atomic counter gives each index to one thread, which writes that entry and status
        // alone, so no lock is needed. The vectors do not change size meanwhile.
        for (std::size_t i = next++; i < drawSeries_.size(); i = next++) {
            DrawSeries& entry = drawSeries_[i];
            statuses[i] = makeDrawOffSeries(entry.options, entry.building, entry.flow);
            entry.computed = statuses[i].ok();
        }
    };
    std::vector<std::thread> threads;
    // With 8 workers and 3 series this is 3: two new threads and the calling one. With no series
    // no thread is started and compute() returns at once.
    const std::size_t count = std::min<std::size_t>(std::max(workers, 1u), drawSeries_.size());
    for (std::size_t thread = 1; thread < count; ++thread) {
        threads.emplace_back(compute);
    }
    compute();
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Looked through in index order after the joins, so the failure reported does not depend on
    // which thread was faster.
    for (const Status& status : statuses) {
        if (!status.ok()) {
            return status;
        }
    }
    return Status::success();
}

const loads::DrawFlowSeries* SharedInputs::drawSeries(const RunCase& run) const {
    const DrawSeries* entry = findDrawSeries(run);
    // Null tells the variant to compute its draw-off itself, as for a series used once or past the
    // limit.
    return entry != nullptr && entry->computed ? &entry->flow : nullptr;
}

long shardSize(long planSize, const Shard& shard) {
    // With 10 variants in 3 slices, index 0 gets 9 / 3 + 1 = 4 (1, 4, 7, 10) and index 1 gets 8 /
    // 3 + 1 = 3. The test comes first because division rounds towards zero: 2 variants and index 2
    // would give -1 / 3 + 1 = 1 instead of 0.
    return planSize > shard.index ? (planSize - shard.index - 1) / shard.count + 1 : 0;
}

long shardVariant(long position, const Shard& shard) {
    // Positions count from 0 and variants from 1: position 2 of index 1 in 3 slices is 2 * 3 + 1 +
    // 1 = 8.
    return position * shard.count + shard.index + 1;
}

unsigned workerCount(unsigned jobs) {
    if (jobs != 0) {
        return jobs;
    }
#ifdef __linux__
    // The cores this process may run on: a batch system's or taskset's
    // binding, not every core of the machine.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // If the call fails, the count below is used instead.
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
        return static_cast<unsigned>(CPU_COUNT(&allowed));
    }
#endif
    const unsigned cores = std::thread::hardware_concurrency();
    // The standard library may return 0 when it cannot tell the number of cores.
    return cores != 0 ? cores : 1;
}

SweepOutcome runSweep(const SweepPlan& plan, const RunCase& base, const SweepSettings& settings,
                      const SweepCallbacks& callbacks) {
    SweepOutcome outcome;
    const Shard& shard = settings.shard;
    // Checked before shardSize(), which divides by the count.
    if (shard.count < 1 || shard.index < 0 || shard.index >= shard.count) {
        outcome.status = Status::badInput("shard " + std::to_string(shard.index) + " of " +
                                          std::to_string(shard.count) + " does not exist");
        return outcome;
    }
    outcome.status = validatePlan(plan, base);
    if (!outcome.status.ok()) {
        return outcome;
    }
    const long total = shardSize(plan.size(), shard);
    SharedInputs inputs;
    {
        Variant variant;
        RunCase run;
        std::vector<std::string> draws;  // draw-off sources checked
        for (long position = 0; position < total; ++position) {
            // The plan has passed validatePlan(), so the status of applying the variant is dropped
            // below. `variant` and `run` are reused from position to position.
            plan.variant(shardVariant(position, shard), variant);
            (void)applyVariant(plan, variant, base, run);
            outcome.status = inputs.load(run, settings.standardInput, workerCount(settings.jobs));
            // Each draw-off source built once now, so that a bad profile file
            // stops the sweep before it starts; a profile file is read once
            // for all the variants.
            if (outcome.status.ok() &&
                replacesDrawOff(run.building, run.resolvedBuilding, !run.inputPath.empty()) &&
                std::find(draws.begin(), draws.end(), run.building.draw) == draws.end()) {
                if (const std::string path = drawProfilePath(run.building); !path.empty()) {
                    outcome.status = inputs.loadDrawProfile(path);
                } else {
                    // Built just for its status and then dropped; the variants make their own or
                    // share a series.
                    std::unique_ptr<DrawOffProfile> drawOff;
                    outcome.status = makeDrawOffProfile(run.building, run.resolvedBuilding.description,
                                                        run.parameters, drawOff);
                }
                draws.push_back(run.building.draw);
            }
            if (!outcome.status.ok()) {
                outcome.status.message = plan.describe(variant) + ": " + outcome.status.message;
                return outcome;
            }
            // Comes after the checks, so that computeDrawSeries() works on draw-off sources that
            // have been tried.
            inputs.noteDrawSeries(run);
        }
        outcome.status = inputs.computeDrawSeries(workerCount(settings.jobs));
        if (!outcome.status.ok()) {
            return outcome;
        }
    }
    if (callbacks.warn) {
        for (const std::string& warning : inputs.warnings()) {
            callbacks.warn(warning);
        }
    }
    if (callbacks.start) {
        callbacks.start(total);
    }

    // No more workers than variants, but one for an empty shard, so the division for the batch has
    // no zero divisor. With 10 variants and 8 workers the batch is 17 / 8 = 2; with 100 it would
    // be 13 and is cut to the lane count.
    const long workers = std::min<long>(workerCount(settings.jobs), std::max<long>(total, 1));
    Engine engine(plan, base, inputs, settings);
    engine.total = total;
    // Four variants to a worker at a time, or fewer when there are fewer
    // than that for every worker, so that a small plan still keeps every
    // worker busy.
    engine.batch = settings.lanes ? std::clamp((total + workers - 1) / workers, 1L, lanesPerWorker) : 1L;
    engine.window = workers * windowPerWorker;
    // Sized before the threads start and left so, since workers use slots without the lock while
    // they prepare a batch.
    engine.slots.resize(static_cast<std::size_t>(engine.window));
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(workers));
    for (long i = 0; i < workers; ++i) {
        threads.emplace_back(work, std::ref(engine));
    }

    VariantResult current;
    for (long position = 0; position < total; ++position) {
        Slot& slot = engine.slots[static_cast<std::size_t>(position % engine.window)];
        Status status;
        // Tested at each position, so a cancelled sweep stops even when further results are ready.
        if (engine.cancelled()) {
            outcome.cancelled = true;
            break;
        }
        {
            std::unique_lock<std::mutex> lock(engine.mutex);
            while (!slot.ready && !engine.cancelled()) {
                // Setting the cancel flag wakes nobody, so the wait has to time out for the flag
                // to be seen. The loop also covers wake-ups for other slots.
                engine.filled.wait_for(lock, cancelPoll);
            }
            if (!slot.ready) {
                outcome.cancelled = true;
                break;
            }
            status = std::move(slot.status);
            std::swap(current, slot.result);
            // Cleared before the lock is released: the increment below lets a worker claim this
            // slot for a position one window later, and a stale flag would pass off the old result
            // as the new one.
            slot.ready = false;
            ++engine.handedOver;
        }
        // The flag can make a running variant return a failure, which is then reported as a
        // cancelled sweep and not as an error of the variant.
        if (!status.ok() && engine.cancelled()) {
            outcome.cancelled = true;  // the variant stopped because of the flag
            break;
        }
        // Wakes all waiters, since they wait for different positions and the one that can now go
        // on is not known here.
        engine.freed.notify_all();
        if (status.ok() && callbacks.row) {
            try {
                // Called without the lock, so a slow callback does not keep workers from storing
                // results. They run on until the window is full.
                status = callbacks.row(current);
            } catch (const std::bad_alloc&) {
                status = {StatusCode::internalError, "out of memory"};
            }
        }
        // A failed variant takes effect at its place in the order: the results before it have been
        // handed over, and later ones are dropped even if done.
        if (!status.ok()) {
            outcome.status = std::move(status);
            break;
        }
        ++outcome.variantsDone;
    }
    {
        // Set under the lock although it is atomic: a worker that has just tested its wait
        // condition but not yet gone to sleep would otherwise miss the wake-up below, and the join
        // would hang.
        const std::lock_guard<std::mutex> lock(engine.mutex);
        engine.stop.store(true);
    }
    engine.freed.notify_all();
    // The workers use `engine` and `inputs`, which are local to this function, so they must have
    // ended before it returns.
    for (std::thread& thread : threads) {
        thread.join();
    }
    return outcome;
}

}  // namespace tervalo::runner
