#include "model/ModelLanes.h"

#include "model/Model.h"

namespace tervalo {

// For now four lone models, one per lane.
struct ModelLanesState {
    std::array<ModelInstance, modelLaneCount> models;
};

ModelLanes::ModelLanes() : state_(std::make_unique<ModelLanesState>()) {}
ModelLanes::~ModelLanes() = default;

void ModelLanes::initialize(const std::array<Parameters, modelLaneCount>& parameters) noexcept {
    for (std::size_t lane = 0; lane < modelLaneCount; ++lane) {
        state_->models[lane].parameters = parameters[lane];
        state_->models[lane].model.initialize();
    }
}

void ModelLanes::setParameters(std::size_t lane, const Parameters& parameters) noexcept {
    state_->models[lane].parameters = parameters;
}

const Parameters& ModelLanes::parameters(std::size_t lane) const noexcept { return state_->models[lane].parameters; }

ExternalInputs& ModelLanes::inputs(std::size_t lane) noexcept { return state_->models[lane].inputs; }

void ModelLanes::step() noexcept {
    for (ModelInstance& instance : state_->models) {
        instance.model.step();
    }
}

MeterArray ModelLanes::meters(std::size_t lane) const noexcept {
    return state_->models[lane].model.state().energyMeters;
}

LanePlantReadings ModelLanes::plantReadings(std::size_t lane) const noexcept {
    const ModelState& s = state_->models[lane].model.state();
    LanePlantReadings readings;
    readings.collectorOutletTemperature = s.collector.outletTemperature();
    readings.heldPumpCommand = s.pumpControl.heldPumpCommand();
    for (std::size_t type = 0; type < 4; ++type) {
        readings.tankNodeTemperatures[type] = s.dwellings[type].tankState().nodeTemperatures;
        readings.heldHotFractions[type] = s.dwellings[type].heldHotFraction();
        readings.tankHotOutletTemperatures[type] = s.dwellings[type].tankOutputs().hotOutletTemperature;
    }
    return readings;
}

}  // namespace tervalo
