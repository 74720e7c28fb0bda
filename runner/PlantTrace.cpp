#include "runner/PlantTrace.h"

#include "core/Step.h"
#include "runner/Text.h"

namespace tervalo::runner {

const std::vector<TraceColumn>& traceColumns() {
    static const std::vector<TraceColumn> columns = [] {
        std::vector<TraceColumn> list = {
            {"collectorTemperature", "degC", "lumped temperature of the collector field"},
            {"collectorOutletTemperature", "degC", "collector outlet that the next step starts from"},
            {"loopFlow", "kg/s", "solar fluid through the primary return pipe in the step"},
            {"pumpCommand", "-", "pump command decided in the step, 1 running, 0 stopped"},
        };
        for (int type = 1; type <= dwellingTypeCount; ++type) {
            const std::string k = std::to_string(type);
            for (int node = 1; node <= tankNodeCount; ++node) {
                list.push_back({"tank" + k + "Node" + std::to_string(node), "degC",
                                "node " + std::to_string(node) + " of the type-" + k +
                                    " tank, 1 bottom, 4 top"});
            }
            list.push_back({"tap" + k + "Temperature", "degC",
                            "water at the type-" + k + " taps; the set temperature when nothing is drawn"});
            list.push_back({"tap" + k + "DrawFlow", "kg/s", "water drawn at the taps of one type-" + k + " dwelling"});
            list.push_back({"thermostat" + k, "-", "type-" + k + " thermostat, 1 calling for backup heat"});
        }
        return list;
    }();
    return columns;
}

void traceValues(const PlantSample& sample, std::vector<double>& values) {
    values.clear();
    values.push_back(sample.collectorTemperature);
    values.push_back(sample.collectorOutletTemperature);
    values.push_back(sample.loopFlow);
    values.push_back(sample.pumpCommand);
    for (const DwellingSample& dwelling : sample.dwellings) {
        values.insert(values.end(), dwelling.nodeTemperatures.begin(), dwelling.nodeTemperatures.end());
        values.push_back(dwelling.tapTemperature);
        values.push_back(dwelling.tapDrawFlow);
        values.push_back(dwelling.thermostatOn);
    }
}

void PlantTraceObserver::start(long) {
    line_ = "time";
    for (const TraceColumn& column : traceColumns()) {
        line_ += ',';
        line_ += column.name;
    }
    line_ += '\n';
    out_ << line_;
    lastRow_ = 0;
}

void PlantTraceObserver::observePlant(long stepsDone, const PlantView& plant) {
    if (stepsDone == 0) {
        return;
    }
    last_ = samplePlant(plant);
    if (stepsDone % every_ == 0) {
        writeRow(stepsDone, last_);
    }
}

void PlantTraceObserver::finish(long stepsDone, const MeterArray&) {
    if (stepsDone != 0 && lastRow_ != stepsDone) {
        writeRow(stepsDone, last_);
    }
}

void PlantTraceObserver::writeRow(long stepsDone, const PlantSample& sample) {
    traceValues(sample, values_);
    line_ = std::to_string(stepsDone * stepSeconds);
    for (double value : values_) {
        line_ += ',';
        appendRoundTrip(line_, value);
    }
    line_ += '\n';
    out_ << line_;
    lastRow_ = stepsDone;
}

}  // namespace tervalo::runner
