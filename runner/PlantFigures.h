// What the plant went through during a run, beyond its energies: how often
// and how far each type's taps fell short of their set temperature, how long
// the collector stood hot with the pump stopped, and the extreme temperatures.
//
//   discomfort   a step in which a type's taps draw water and receive it more
//                than comfortTolerance below the tap set temperature;
//                shortfall = T_set - T_tap, K
//   stagnation   a step in which the collector outlet that the pump reads is
//                above 130 degC and the pump stands: the pump's overheat limit.
//                The lumped collector temperature is limited to 120 degC, so
//                an outlet above 130 degC is 2 T_c - T_in of a collector that
//                still carries fluid; a collector standing still reads 120 at most.
//
// Each step is one minute of model time.
#pragma once

#include <array>
#include <limits>

#include "model/DwellingTypes.h"
#include "model/ModelLanes.h"
#include "runner/Simulation.h"
#include "solar/SolarPumpControl.h"

namespace tervalo::runner {

// A tap more than this below its set temperature counts as short: far above
// the valve's rounding (ulps of a mixed temperature), far below what a hand feels.
inline constexpr double comfortTolerance = 1e-6;  // K
inline constexpr double stagnationTemperature = collectorTemperatureLimit;  // degC

struct TapComfort {
    long discomfortMinutes = 0;  // steps in which the taps got less than their demand, min
    double worstShortfall = 0.0; // largest set temperature minus tap temperature, K
};

struct PlantFigures {
    std::array<TapComfort, dwellingTypeCount> taps{};  // dwelling types 1 to 4
    long stagnationMinutes = 0;                        // collector hot, fluid standing, min
    double highestCollectorTemperature = -std::numeric_limits<double>::infinity();  // collector outlet, degC
    double highestTankTemperature = -std::numeric_limits<double>::infinity();       // any node of any tank, degC
    double lowestTankTemperature = std::numeric_limits<double>::infinity();         // any node of any tank, degC
    long steps = 0;                                    // steps observed
};

// True for a step that counts as stagnation (see above): the outlet the
// step's pump control read, and the command it decided.
bool isStagnating(double collectorOutletTemperature, double pumpCommand);

class PlantFiguresObserver : public RunObserver {
public:
    void start(long) override {
        figures_ = PlantFigures{};
        outletSeen_ = 0.0;
    }
    void afterStep(long, const MeterArray&) override {}
    void observePlant(long stepsDone, const PlantView& plant) override;
    // The same for a lane of ModelLanes: what it reads of the lane after the
    // step (or the initial state, with `stepsDone` 0), the step's inputs and
    // the parameters in force during it.
    void observeLane(long stepsDone, const LanePlantReadings& readings, const ExternalInputs& inputs,
                     const Parameters& parameters);

    const PlantFigures& figures() const { return figures_; }

private:
    PlantFigures figures_;
    double outletSeen_ = 0.0;  // collector outlet the next step's pump control reads, degC
};

}  // namespace tervalo::runner
