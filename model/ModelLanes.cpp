#include "model/ModelLanes.h"

#include "model/Model.h"
#include "model/ModelLanesPacked.h"
#include "model/ParameterTable.h"

namespace tervalo {

bool packedModelsSupported() {
#if defined(TERVALO_PACKED_LANES)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

// The lanes' records, and either the packed form or, on a processor without
// it, four lone models: the same bits either way, one model after another.
struct ModelLanesState {
    std::array<Parameters, modelLaneCount> parameters;  // each lane's parameters, as written
    std::array<ExternalInputs, modelLaneCount> inputs;  // each lane's inputs of the next step
    PackedModels* packed = nullptr;                     // owned; null without the packed form
    std::array<ModelInstance, modelLaneCount> lone;     // used without the packed form

    ~ModelLanesState() { destroyPackedModels(packed); }
};

ModelLanes::ModelLanes() : state_(std::make_unique<ModelLanesState>()) {
    if (packedModelsSupported()) {
        state_->packed = createPackedModels();
    }
    std::array<Parameters, modelLaneCount> parameters;
    parameters.fill(defaultParameters());
    initialize(parameters);
}

ModelLanes::~ModelLanes() = default;

void ModelLanes::initialize(const std::array<Parameters, modelLaneCount>& parameters) noexcept {
    ModelLanesState& s = *state_;
    s.parameters = parameters;
    s.inputs.fill(ExternalInputs{});
    if (s.packed != nullptr) {
        initializePackedModels(*s.packed, s.parameters);
        return;
    }
    for (std::size_t lane = 0; lane < modelLaneCount; ++lane) {
        s.lone[lane].parameters = parameters[lane];
        s.lone[lane].model.initialize();
    }
}

void ModelLanes::setParameters(std::size_t lane, const Parameters& parameters) noexcept {
    ModelLanesState& s = *state_;
    s.parameters[lane] = parameters;
    if (s.packed != nullptr) {
        packParameters(*s.packed, s.parameters);
    } else {
        s.lone[lane].parameters = parameters;
    }
}

const Parameters& ModelLanes::parameters(std::size_t lane) const noexcept { return state_->parameters[lane]; }

ExternalInputs& ModelLanes::inputs(std::size_t lane) noexcept { return state_->inputs[lane]; }

void ModelLanes::step() noexcept {
    ModelLanesState& s = *state_;
    if (s.packed != nullptr) {
        stepPackedModels(*s.packed, s.inputs);
        return;
    }
    for (std::size_t lane = 0; lane < modelLaneCount; ++lane) {
        s.lone[lane].inputs = s.inputs[lane];
        s.lone[lane].model.step();
    }
}

MeterArray ModelLanes::meters(std::size_t lane) const noexcept {
    const ModelLanesState& s = *state_;
    if (s.packed != nullptr) {
        MeterArray meters;
        packedMeters(*s.packed, lane, meters);
        return meters;
    }
    return s.lone[lane].model.state().energyMeters;
}

void ModelLanes::plantReadings(std::size_t lane, LanePlantReadings& readings) const noexcept {
    const ModelLanesState& s = *state_;
    if (s.packed != nullptr) {
        packedPlantReadings(*s.packed, lane, readings);
        return;
    }
    const ModelState& m = s.lone[lane].model.state();
    readings.collectorOutletTemperature = m.collector.outletTemperature();
    readings.heldPumpCommand = m.pumpControl.heldPumpCommand();
    for (std::size_t type = 0; type < dwellingTypeCount; ++type) {
        readings.tankNodeTemperatures[type] = m.dwellings[type].tankState().nodeTemperatures;
        readings.heldHotFractions[type] = m.dwellings[type].heldHotFraction();
        readings.tankHotOutletTemperatures[type] = m.dwellings[type].tankOutputs().hotOutletTemperature;
    }
}

bool ModelLanes::packed() const noexcept { return state_->packed != nullptr; }

}  // namespace tervalo
