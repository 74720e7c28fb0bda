// One dwelling of a type: its supply and return branch pipes, its storage
// tank with backup heating and thermostat, and its tap mixing valve.
//
// Within a step, in the order of the output phase:
//   tankDrawOffFlow = dwellingDrawFlow * heldHotFraction
//   supply branch -> backup inputs (held thermostat command) -> tank -> thermostat
//   ... later: return branch on the coil outlet, and the tap valve on the tank's top.
// The loops close through held values: the valve's hot fraction draws the tank
// in the next step, the thermostat heats in the next step, and the volume the
// tank could not displace is carried into the next step.
#pragma once

#include "core/HysteresisRelay.h"
#include "core/UnitDelay.h"
#include "hydraulics/PipeSegment.h"
#include "hydraulics/TapMixingValve.h"
#include "model/DwellingTypes.h"
#include "model/EnergyMeters.h"
#include "model/Tervalo.h"
#include "storage/BackupHeating.h"
#include "storage/StorageTank.h"

namespace tervalo {

inline constexpr double tankSurroundingTemperature = 20.0;  // degC

// The configuration of one type's tank, from the parameters in force.
TankConfig dwellingTankConfig(const Parameters& parameters, const DwellingTypeFields& fields);

class DwellingUnit {
public:
    void initialize();

    // Draw-off, supply branch, backup inputs, tank and thermostat of this step.
    void evaluateTank(const Parameters& parameters, const DwellingTypeFields& fields,
                      double dwellingDrawFlow, double supplyTemperature,
                      double coldWaterTemperature, const PipeSegmentProperties& branchPipe);

    // evaluateTank in three parts, so that a step can advance the tanks of all
    // types together: the tank's inputs (draw-off, supply branch, backup),
    // then computeStorageTanks from steppedTankState() into
    // steppedTankOutputs(), then the thermostat on the tank's top.
    TankInputs tankInputs(const Parameters& parameters, const DwellingTypeFields& fields,
                          double dwellingDrawFlow, double supplyTemperature,
                          double coldWaterTemperature, const PipeSegmentProperties& branchPipe);
    TankState& steppedTankState() { return tankState_; }
    TankOutputs& steppedTankOutputs() { return tankOutputs_; }
    void evaluateTankThermostat(const Parameters& parameters, const DwellingTypeFields& fields);

    // The return branch on this step's coil outlet; returns its selected outlet.
    double evaluateReturnBranch(const PipeSegmentProperties& branchPipe);

    // The tap mixing valve on this step's tank top.
    void evaluateTapValve(double coldWaterTemperature, double dwellingDrawFlow,
                          double tapSetpointTemperature);

    // This step's per-dwelling meter quantities, kJ/h.
    DwellingMeterQuantities meterQuantities() const;

    // Stores every held value; supplyBranchMassFlow is this type's share of
    // the primary supply flow.
    void update(double supplyBranchMassFlow);

    const PipeSegment& supplyBranchPipe() const { return supplyBranchPipe_; }
    const PipeSegment& returnBranchPipe() const { return returnBranchPipe_; }
    const TankState& tankState() const { return tankState_; }
    const TankOutputs& tankOutputs() const { return tankOutputs_; }
    const TapMixingValveOutputs& valveOutputs() const { return valveOutputs_; }
    const HysteresisRelay& thermostatRelay() const { return thermostatRelay_; }
    double tankDrawOffFlow() const { return tankDrawOffFlow_; }
    double heldHotFraction() const { return heldHotFraction_.output(); }
    double heldThermostatCommand() const { return heldThermostatCommand_.output(); }
    double heldDrawCarryOver() const { return heldDrawCarryOver_.output(); }

private:
    PipeSegment supplyBranchPipe_;      // from the primary supply pipe to the solar coil
    PipeSegment returnBranchPipe_;      // from the solar coil to the return mixing
    TankState tankState_;               // node temperatures of the tank
    HysteresisRelay thermostatRelay_;   // thermostat on the tank's top
    UnitDelay heldThermostatCommand_;   // thermostat command of the previous step, 0 or 1
    UnitDelay heldDrawCarryOver_;       // draw-off volume not displaced in the previous step, m3
    UnitDelay heldHotFraction_;         // valve hot fraction of the previous step

    // Step signals: computed and consumed within one step.
    double tankDrawOffFlow_ = 0.0;       // water drawn from the tank, kg/s
    double supplyTemperature_ = 0.0;     // inlet of the supply branch, degC
    double thermostatCommand_ = 0.0;     // this step's thermostat command, 0 or 1
    TankOutputs tankOutputs_;            // this step's tank results
    TapMixingValveOutputs valveOutputs_; // this step's valve results
};

}  // namespace tervalo
