#include "runner/ReferenceYear.h"

#include <string>

#include "model/InputTable.h"
#include "runner/InputCsv.h"
#include "runner/Text.h"

namespace tervalo::runner {

Status checkSite(const Site& site, std::string_view prefix) {
    for (const SiteRange& range : siteRanges) {
        const double value = site.*range.field;
        // Written so that NaN fails too.
        if (!(value >= range.lowest && value <= range.highest)) {
            return Status::badInput(std::string(prefix) + std::string(range.name) + " " + roundTrip(value) +
                                    ": must be a finite number of " + std::string(range.unit) +
                                    " from " + roundTrip(range.lowest) + " to " +
                                    roundTrip(range.highest));
        }
    }
    return Status::success();
}

ReferenceYear::ReferenceYear(const ReferenceYearOptions& options)
    : options_(options),
      weather_(ReferenceWeatherOptions{.site = options.site,
                                       .groundAlbedo = options.groundAlbedo,
                                       .cloudSeed = options.cloudSeed}),
      drawOff_(ReferenceDrawOffOptions{.buildingDwellingCount = options.buildingDwellingCount,
                                       .dailyHotWaterPerDwelling = options.dailyHotWaterPerDwelling}) {}

ExternalInputs ReferenceYear::inputsAt(long step) const {
    ReferenceWeather weather;
    weather_.weatherAt(step, weather);
    return {
        .irradianceTotal = weather.plane.total,
        .irradianceDiffuse = weather.plane.diffuse,
        .incidenceAngle = weather.incidenceAngle,
        .outdoorTemperature = weather.outdoorTemperature,
        .coldWaterTemperature = weather.coldWaterTemperature,
        .buildingDrawFlow = drawOff_.buildingDrawFlowAt(step),
    };
}

void writeReferenceCsv(const ReferenceYear& year, long steps, std::ostream& out) {
    std::string line;
    inputCsvHeader(line);
    line += '\n';
    out << line;
    for (long step = 0; step < steps; ++step) {
        inputCsvRow(line, step * stepSeconds, year.inputsAt(step % ReferenceYear::stepCount));
        line += '\n';
        out << line;
    }
}

}  // namespace tervalo::runner
