// Four independent models stepped together, one per lane: every operation of
// a step is applied to the four lanes at once, each lane the same IEEE
// operation as a lone model makes, so each lane gives the bits of a lone
// Model with its parameters and inputs. The one exception is a NaN: its sign
// and payload follow the order in which the compiler puts an operation's
// operands, which may differ between the two forms; that a value is a NaN,
// and every finite value, does not. A sweep runs four variants on one thread
// this way, in about the time of two.
//
// On a processor without 256-bit registers (no AVX2, or a 32-bit build) the
// lanes are four lone models stepped one after another: the same results.
//
// Each lane has its own parameters and inputs. The lanes are initialised
// together and stepped together; a lane whose run has ended is stepped on
// with whatever inputs it holds and its results are not read.
#pragma once

#include <array>
#include <cstddef>
#include <memory>

#include "model/EnergyMeters.h"
#include "model/Tervalo.h"
#include "storage/StorageTank.h"

namespace tervalo {

inline constexpr std::size_t modelLaneCount = 4;

// What the plant's figures read of one lane after a step.
struct LanePlantReadings {
    double collectorOutletTemperature = 0.0;  // outlet the next step's pump control reads, degC
    double heldPumpCommand = 0.0;             // pump command decided in the step, 0 or 1
    std::array<std::array<double, tankNodeCount>, 4> tankNodeTemperatures{};  // type 1 to 4, node 1 first, degC
    std::array<double, 4> heldHotFractions{};       // each type's valve hot fraction decided in the step
    std::array<double, 4> tankHotOutletTemperatures{};  // each type's tank top at the end of the step, degC
};

struct ModelLanesState;  // the lanes' state, model/ModelLanes.cpp

class ModelLanes {
public:
    ModelLanes();
    ~ModelLanes();
    ModelLanes(const ModelLanes&) = delete;
    ModelLanes& operator=(const ModelLanes&) = delete;

    // Starts a run in every lane: zero inputs, meters and state, then the
    // initial values, with each lane's parameters.
    void initialize(const std::array<Parameters, modelLaneCount>& parameters) noexcept;

    // Replaces one lane's parameters between steps, as a host writing a
    // model's parameter record would.
    void setParameters(std::size_t lane, const Parameters& parameters) noexcept;
    const Parameters& parameters(std::size_t lane) const noexcept;

    // The inputs of a lane's next step, written by the host before step().
    ExternalInputs& inputs(std::size_t lane) noexcept;

    // Advances every lane by one step of 60 s.
    void step() noexcept;

    // A lane's cumulative meters after the last step, kWh (channel 32 kWh/m2).
    MeterArray meters(std::size_t lane) const noexcept;

    // What the plant's figures read of a lane after the last step, every
    // field of `readings` written (a run loop keeps one record per lane
    // rather than clearing a new one each step).
    void plantReadings(std::size_t lane, LanePlantReadings& readings) const noexcept;

    // Whether the lanes are stepped packed (a processor with AVX2), rather
    // than as four lone models one after another; the bits are the same.
    bool packed() const noexcept;

private:
    std::unique_ptr<ModelLanesState> state_;  // allocated once, at construction
};

}  // namespace tervalo
