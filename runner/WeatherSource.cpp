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

WeatherDescription describeWeather(const PreparedWeather& prepared) {
    WeatherDescription d;
    d.file = prepared.data.path;
    d.format = prepared.data.format == weather::WeatherFormat::epw ? "EPW" : "TMY3";
    d.latitude = prepared.site.site.latitude;
    d.longitude = prepared.site.site.longitude;
    d.timeZone = prepared.site.site.timeZone;
    d.tilt = prepared.planeOptions.tilt;
    d.azimuth = prepared.planeOptions.azimuth;
    d.sky = std::string(weather::skyModelName(prepared.planeOptions.sky));
    d.coldWater = prepared.site.coldWaterSource;
    d.dropped = prepared.site.dropped;
    d.summary = prepared.summary;
    return d;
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

void writeWeatherCsv(const weather::SiteSeries& site, const weather::PlaneSeries& plane,
                     const ReferenceDrawOff& drawOff, long startSeconds, bool detail, std::ostream& out) {
    std::string line(timeColumnName);
    for (const InputInfo& input : inputTable) {
        line += ',';
        line += input.name;
    }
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
        const ExternalInputs inputs = weatherInputsAt(site, plane, drawOff, step);
        line = std::to_string(startSeconds + step * stepSeconds);
        for (const InputInfo& input : inputTable) {
            line += ',';
            appendRoundTrip(line, inputs.*input.field);
        }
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
