// A weather file as the input of runs: read once, its site series computed
// once per file and site, its plane series once per plane and sky, so that
// the variants of a sweep share what they can (weather/MinuteWeather.h).
//
// Step s of a run is step s of the file's series: 60 s steps from the start
// of the file's first record (00:00 local standard time of its first day for
// an hourly file), the series repeating past its end. The building's
// draw-off is the reference year's (loads/ReferenceDrawOff.h), minute s of
// its year, unless a draw-off source is put over it (runner/DrawOffSource.h).
#pragma once

#include <array>
#include <ostream>
#include <string>
#include <string_view>

#include "loads/ReferenceDrawOff.h"
#include "runner/Calendar.h"
#include "runner/Simulation.h"
#include "runner/Status.h"
#include "runner/Summary.h"
#include "weather/MinuteWeather.h"
#include "weather/WeatherFile.h"
#include "weather/WeatherSummary.h"

namespace tervalo::runner {

// Reads an EPW or TMY3 file: a file that cannot be opened is a file failure,
// a bad one bad input whose message names the file, the line and the field.
Status readWeather(const std::string& path, weather::WeatherData& data);

// The site stage, with the library's message as bad input.
Status prepareSite(const weather::WeatherData& data, const weather::SiteOptions& options,
                   weather::SiteSeries& site);

// The months of the file as its records give them, leap days included.
calendar::MonthCalendar weatherCalendar(const weather::SiteSeries& site);

// Seconds from 00:00 local standard time of the file's first day to the
// start of the series' first step.
long weatherStartSeconds(const weather::WeatherData& data);

// The six inputs of step `step` of the series (wrapping round it).
ExternalInputs weatherInputsAt(const weather::SiteSeries& site, const weather::PlaneSeries& plane,
                               const ReferenceDrawOff& drawOff, long step);

// A weather file read and made into one plane's series, with what a run's
// summary says of it.
struct PreparedWeather {
    weather::WeatherData data;            // the file as read
    weather::SiteOptions siteOptions;     // the site stage's options
    weather::SiteSeries site;             // once per file and site
    weather::PlaneOptions planeOptions;   // the plane and the sky
    weather::PlaneSeries plane;           // once per plane and sky
    weather::WeatherSummary summary;      // site, year, irradiation, temperatures, warnings
    long startSeconds = 0;                // of the first step from 00:00 of the first day
};

// Reads `path` and computes both stages.
Status prepareWeather(const std::string& path, const weather::SiteOptions& siteOptions,
                      const weather::PlaneOptions& planeOptions, PreparedWeather& prepared);

// What a run's summary says of the weather.
WeatherDescription describeWeather(const weather::WeatherData& data, const weather::SiteSeries& site,
                                   const weather::PlaneOptions& plane, const weather::WeatherSummary& summary);
WeatherDescription describeWeather(const PreparedWeather& prepared);

// `steps` steps of a weather file's series. Neither series nor the draw-off
// is owned; they outlive the source.
class WeatherSource : public InputSource {
public:
    WeatherSource(const weather::SiteSeries& site, const weather::PlaneSeries& plane,
                  const ReferenceDrawOff& drawOff, long steps)
        : site_(site), plane_(plane), drawOff_(drawOff), steps_(steps) {}

    bool next(SourceRow& row, Status& status) override;
    long plannedSteps() const override { return steps_; }

private:
    const weather::SiteSeries& site_;
    const weather::PlaneSeries& plane_;
    const ReferenceDrawOff& drawOff_;
    long steps_;     // steps to yield
    long step_ = 0;  // the next step
};

// A weather file streamed to a run one record at a time: each record's site
// and plane stages computed as the run reaches it, into buffers of one hour,
// with the same numbers as the series of PreparedWeather (its steps are
// those of WeatherSource) for a fraction of the memory. The sums of the
// summary are taken on the first pass through the file.
class WeatherStream : public InputSource {
public:
    // Neither `data` nor `drawOff` is owned; both outlive the stream.
    WeatherStream(const weather::WeatherData& data, const weather::SiteOptions& siteOptions,
                  const weather::PlaneOptions& planeOptions, const ReferenceDrawOff& drawOff, long steps);

    // The site stage's start: the site, the records' dates and cold water; a
    // failure (ground cold water from a file without ground temperatures) is
    // bad input. Before the first row.
    Status start();

    bool next(SourceRow& row, Status& status) override;
    long plannedSteps() const override { return steps_; }

    // The site with every record but no per-step arrays, after start().
    const weather::SiteSeries& site() const { return site_; }
    const weather::WeatherData& data() const { return data_; }
    const weather::PlaneOptions& planeOptions() const { return planeOptions_; }

    // The summary of the whole file; completes the first pass when the run
    // stopped before the file's end.
    weather::WeatherSummary summary();

private:
    void advance();  // computes the next record's steps

    const weather::WeatherData& data_;
    weather::SiteOptions siteOptions_;
    weather::PlaneOptions planeOptions_;
    weather::PlaneOrientation orientation_;
    const ReferenceDrawOff& drawOff_;
    long steps_;                           // steps to yield
    long step_ = 0;                        // the next step
    weather::SiteStepper stepper_;
    weather::SiteSeries site_;             // the site and its records, without per-step arrays
    weather::RecordSteps record_;          // the steps of the record being yielded
    std::array<ExternalInputs, weather::stepsPerHour> inputs_{};  // its inputs but the draw-off
    std::size_t recordIndex_ = 0;          // of record_ in the file
    std::size_t inRecord_ = 0;             // the next step of record_
    std::size_t recordsDone_ = 0;          // records computed since the start, across repeats
    weather::SeriesTotals totals_;         // sums of the first pass
};

// Writes the whole series as an input CSV that "run --input" reads back to
// the same doubles: "time" (the start of each step in seconds from 00:00
// local standard time of the file's first day) and the six inputs, and with
// `detail` the sun and the horizontal irradiance of inputDetailColumns.
void writeWeatherCsv(const weather::SiteSeries& site, const weather::PlaneSeries& plane,
                     const ReferenceDrawOff& drawOff, long startSeconds, bool detail, std::ostream& out);

}  // namespace tervalo::runner
