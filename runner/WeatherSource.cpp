#include "runner/WeatherSource.h"

#include <cmath>
#include <fstream>
#include <iterator>

#include "model/InputTable.h"
#include "runner/InputCsv.h"
#include "runner/InputFile.h"
#include "runner/Text.h"

namespace tervalo::runner {

namespace {

constexpr double secondsPerHour = 3600.0;

}  // namespace

Status readWeather(const std::string& path, weather::WeatherData& data) {
    std::ifstream file;
    Status status = openInputFile(path, file);
    if (!status.ok()) {
        return status;
    }
    std::string content;
    if (const weather::ReadStatus read = weather::readWeatherText(file, path, content); !read.ok) {
        return Status::badInput(read.message);
    }
    if (file.bad()) {
        return Status::fileFailure("cannot read '" + path + "'");
    }
    const weather::ReadStatus read = weather::parseWeatherText(content, path, data);
    data.path = path;
    return read.ok ? Status::success() : Status::badInput(read.message);
}

Status prepareSite(const weather::WeatherData& data, const weather::SiteOptions& options,
                   weather::SiteSeries& site) {
    const weather::ReadStatus status = weather::computeSiteSeries(data, options, site);
    return status.ok ? Status::success() : Status::badInput(status.message);
}

Status prepareWeather(const std::string& path, const weather::SiteOptions& siteOptions,
                      const weather::PlaneOptions& planeOptions, PreparedWeather& prepared) {
    Status status = readWeather(path, prepared.data);
    if (!status.ok()) {
        return status;
    }
    if (prepared.data.records.empty()) {
        return Status::badInput(path + ": the file has no weather records");
    }
    prepared.siteOptions = siteOptions;
    status = prepareSite(prepared.data, siteOptions, prepared.site);
    if (!status.ok()) {
        return status;
    }
    prepared.planeOptions = planeOptions;
    weather::computePlaneSeries(prepared.site, planeOptions, prepared.plane);
    prepared.summary = weather::summarizeWeather(prepared.data, prepared.site, planeOptions, prepared.plane);
    prepared.startSeconds = weatherStartSeconds(prepared.data);
    return Status::success();
}

WeatherDescription describeWeather(const weather::WeatherData& data, const weather::SiteSeries& site,
                                   const weather::PlaneOptions& plane, const weather::WeatherSummary& summary) {
    WeatherDescription d;
    d.file = data.path;
    d.format = data.format == weather::WeatherFormat::epw ? "EPW" : "TMY3";
    d.latitude = site.site.latitude;
    d.longitude = site.site.longitude;
    d.timeZone = site.site.timeZone;
    d.tilt = plane.tilt;
    d.azimuth = plane.azimuth;
    d.sky = std::string(weather::skyModelName(plane.sky));
    d.coldWater = site.coldWaterSource;
    d.dropped = site.dropped;
    d.summary = summary;
    return d;
}

WeatherDescription describeWeather(const PreparedWeather& prepared) {
    return describeWeather(prepared.data, prepared.site, prepared.planeOptions, prepared.summary);
}

calendar::MonthCalendar weatherCalendar(const weather::SiteSeries& site) {
    std::vector<calendar::MonthCalendar::Length> months;
    const long stepsPerRecord = static_cast<long>(site.stepsPerRecord);
    for (const weather::RecordValues& record : site.records) {
        const int month = record.date.month - 1;
        if (months.empty() || months.back().month != month) {
            months.push_back({.month = month, .steps = 0});
        }
        months.back().steps += stepsPerRecord;
    }
    return calendar::MonthCalendar(months);
}

long weatherStartSeconds(const weather::WeatherData& data) {
    if (data.records.empty()) {
        return 0;
    }
    const double start = data.records.front().endHour - 1.0 / data.recordsPerHour;
    return std::lround(start * secondsPerHour);
}

ExternalInputs weatherInputsAt(const weather::SiteSeries& site, const weather::PlaneSeries& plane,
                               const ReferenceDrawOff& drawOff, long step) {
    const std::size_t s = static_cast<std::size_t>(step) % site.steps;
    return {
        .irradianceTotal = plane.irradianceTotal[s],
        .irradianceDiffuse = plane.irradianceDiffuse[s],
        .incidenceAngle = plane.incidenceAngle[s],
        .outdoorTemperature = site.outdoorTemperature[s],
        .coldWaterTemperature = site.coldWaterTemperature(s),
        .buildingDrawFlow = drawOff.buildingDrawFlowAt(step),
    };
}

bool WeatherSource::next(SourceRow& row, Status& status) {
    status = Status::success();
    if (step_ >= steps_ || site_.steps == 0) {
        return false;
    }
    row.inputs = weatherInputsAt(site_, plane_, drawOff_, step_);
    row.changes.clear();
    row.steps = 1;
    ++step_;
    return true;
}

WeatherStream::WeatherStream(const weather::WeatherData& data, const weather::SiteOptions& siteOptions,
                             const weather::PlaneOptions& planeOptions, const ReferenceDrawOff& drawOff, long steps)
    : data_(data),
      siteOptions_(siteOptions),
      planeOptions_(planeOptions),
      orientation_(weather::planeOrientation(planeOptions.tilt, planeOptions.azimuth)),
      drawOff_(drawOff),
      steps_(steps) {}

Status WeatherStream::start() {
    const weather::ReadStatus status = stepper_.start(data_, siteOptions_, site_);
    step_ = 0;
    recordsDone_ = 0;
    inRecord_ = 0;
    record_.count = 0;
    totals_ = {};
    return status.ok ? Status::success() : Status::badInput(status.message);
}

void WeatherStream::advance() {
    const std::size_t records = site_.records.size();
    recordIndex_ = recordsDone_ % records;
    const bool firstPass = recordsDone_ < records;
    weather::RecordValues& values = site_.records[recordIndex_];
    weather::DroppedIrradiance ignored;
    stepper_.record(recordIndex_, record_, values, firstPass ? site_.dropped : ignored);
    for (std::size_t s = 0; s < record_.count; ++s) {
        const weather::PlaneIrradiance p =
            weather::planeStep(record_, s, values, orientation_, planeOptions_.sky, planeOptions_.albedo);
        inputs_[s] = {
            .irradianceTotal = p.total,
            .irradianceDiffuse = p.diffuse,
            .incidenceAngle = p.incidenceAngle,
            .outdoorTemperature = record_.outdoorTemperature[s],
            .coldWaterTemperature = values.coldWaterTemperature,
            .buildingDrawFlow = 0.0,
        };
        if (firstPass) {
            totals_.globalHorizontal += record_.globalHorizontal[s];
            totals_.planeTotal += p.total;
            totals_.outdoorTemperature += record_.outdoorTemperature[s];
        }
    }
    if (firstPass) {
        totals_.steps += record_.count;
        totals_.coldWaterTemperature += values.coldWaterTemperature;
        totals_.records += 1;
    }
    ++recordsDone_;
    inRecord_ = 0;
}

bool WeatherStream::next(SourceRow& row, Status& status) {
    status = Status::success();
    if (step_ >= steps_ || site_.records.empty()) {
        return false;
    }
    if (inRecord_ == record_.count) {
        advance();
    }
    row.inputs = inputs_[inRecord_];
    row.inputs.buildingDrawFlow = drawOff_.buildingDrawFlowAt(step_);
    row.changes.clear();
    row.steps = 1;
    ++inRecord_;
    ++step_;
    return true;
}

weather::WeatherSummary WeatherStream::summary() {
    while (recordsDone_ < site_.records.size()) {
        advance();
    }
    return weather::summarizeWeather(data_, site_, planeOptions_, totals_);
}

void writeWeatherCsv(const weather::SiteSeries& site, const weather::PlaneSeries& plane,
                     const ReferenceDrawOff& drawOff, long startSeconds, bool detail, std::ostream& out) {
    std::string line;
    inputCsvHeader(line);
    if (detail) {
        for (std::string_view name : inputDetailColumns) {
            line += ',';
            line += name;
        }
    }
    line += '\n';
    out << line;
    for (std::size_t s = 0; s < site.steps; ++s) {
        const long step = static_cast<long>(s);
        inputCsvRow(line, startSeconds + step * stepSeconds, weatherInputsAt(site, plane, drawOff, step));
        if (detail) {
            for (double value : {site.sunZenith(s), site.sunAzimuth(s), site.globalHorizontal[s],
                                 site.diffuseHorizontal[s], plane.beamNormal[s]}) {
                line += ',';
                appendRoundTrip(line, value);
            }
        }
        line += '\n';
        out << line;
    }
}

}  // namespace tervalo::runner
