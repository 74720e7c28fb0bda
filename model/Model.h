// The installation model: its state and its step, over parameter, input,
// output and model records that the caller provides. Any number of models
// may exist side by side; each one is driven by one thread at a time.
//
// A step runs an output phase, which computes every quantity of the step from
// the inputs, the parameters and the held values, then an update phase, which
// stores the values the next step reads. Nothing is allocated, opened or
// started while stepping.
#pragma once

#include <type_traits>

#include "model/ModelState.h"
#include "model/ParameterTable.h"
#include "model/Tervalo.h"

namespace tervalo {

class Model {
public:
    constexpr Model(Parameters& parameters, ExternalInputs& inputs, ExternalOutputs& outputs,
                    ModelRecord& record) noexcept
        : parameters_(parameters), inputs_(inputs), outputs_(outputs), record_(record) {}

    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // Starts a run: zero inputs, outputs and state, then the initial values;
    // the parameters keep what the host last wrote.
    void initialize() noexcept;

    // Advances the model by one step of 60 s.
    void step() noexcept;

    // Ends a run; changes nothing.
    void terminate() noexcept {}

    // What the model carries from one step to the next. A host that saves a
    // run (an FMU state, a checkpoint) copies it out and later puts it back
    // with restoreState(); with the same parameters and inputs, the steps
    // after a restore repeat the bits of the steps after the save.
    const ModelState& state() const noexcept { return state_; }
    void restoreState(const ModelState& state) noexcept { state_ = state; }

private:
    // Plain data, so that saving and restoring it is a copy of bytes.
    static_assert(std::is_trivially_copyable_v<ModelState>);

    void updatePhase(const DwellingTypeArray& shares, double collectorOutletTemperature,
                     double collectorFlow, double loopReturnTemperature, double loopFlow,
                     double pumpCommand, double collectorTemperatureRate,
                     double collectorInletTemperature) noexcept;

    Parameters& parameters_;
    ExternalInputs& inputs_;
    ExternalOutputs& outputs_;
    ModelRecord& record_;
    ModelState state_;
};

// A model with records of its own, for hosts that run many simulations in
// one process. The parameters start at their defaults.
struct ModelInstance {
    ModelInstance() noexcept = default;
    ModelInstance(const ModelInstance&) = delete;
    ModelInstance& operator=(const ModelInstance&) = delete;

    Parameters parameters = defaultParameters();  // owned by the host
    ExternalInputs inputs{};                      // written by the host before every step
    ExternalOutputs outputs{};                    // meters published at the start of every step
    ModelRecord record{};                         // error status, always null
    Model model{parameters, inputs, outputs, record};
};

}  // namespace tervalo
