// Thermal model of one insulated pipe of the solar loop.
//
// With r_i = d/2, r_o = d/2 + s, the loss coefficient per m2 of inner surface
//   U = 1 / (ln(r_o / r_i) * (r_i / k) + (r_i / r_o) / 10)
// and UA = U * (pi * d * L). The pipe is flushed when its flow exceeds the
// flush flow  m_f = pi * d * d / 4 * L * 1000 / dt / 3  (a third of its
// contents per step): the outlet then follows the steady balance
//   T_out = ((m cp - UA/2) T_in + UA T_amb) / (UA/2 + m cp)
// and the mean temperature holds. Below it the mean temperature moves at
//   dT/dt = ((-m cp)(T_out - T_in) - UA (T_mean - T_amb)) / (cp * contents)
// and the outlet is read off a linear profile, 2 T_mean - T_in.
#pragma once

#include <limits>

#include "core/ClampedIntegrator.h"
#include "core/UnitDelay.h"

namespace tervalo {

inline constexpr double outsideFilmCoefficient = 10.0;  // W/(m2 K), at the outer surface of the insulation
inline constexpr double pipeContentDensity = 1000.0;    // kg/m3, taken for the contents whatever the fluid
inline constexpr double pipeFlushFraction = 3.0;        // the flush flow replaces 1/3 of the contents per step
inline constexpr double initialHeldInletTemperature = 30.0;   // degC
inline constexpr double initialHeldMassFlow = 0.0;            // kg/s
inline constexpr double initialHeldMeanTemperature = 50.0;    // degC
inline constexpr double initialHeldOutletTemperature = 50.0;  // degC
// What an instance's flushedOutletTemperature holds in a step of the slow regime.
inline constexpr double flushedOutletNotSelected = std::numeric_limits<double>::quiet_NaN();

// The five results of one segment calculation.
struct PipeSegmentOutputs {
    double temperatureRate = 0.0;           // rate of change of the mean temperature, K/s
    double flowingIndicator = 0.0;          // 1 when the mass flow is positive (or NaN), else 0
    double flow = 0.0;                      // the mass flow, passed through, kg/s
    double heatLossPower = 0.0;             // heat lost through the insulation, kJ/h
    double flushedOutletTemperature = 0.0;  // outlet of the steady-state balance, degC
};

// What a pipe instance reads from the parameter record at every use.
struct PipeSegmentParameters {
    double fluidHeatCapacity = 0.0;       // specific heat of the fluid, J/(kg K)
    double diameter = 0.0;                // inside diameter of pipe and insulation, m
    double timeStep = 0.0;                // step length seen by the flush flow, s
    double insulationThickness = 0.0;     // radial insulation thickness, m
    double length = 0.0;                  // pipe length, m
    double insulationConductivity = 0.0;  // insulation conductivity, W/(m K)
};

// What a pipe's configuration fixes, worked out once per step for all the
// pipes that share it (the two primaries, the eight branches).
struct PipeSegmentProperties {
    double fluidHeatCapacity = 0.0;     // specific heat of the fluid, J/(kg K)
    double lossCoefficient = 0.0;       // U, per m2 of inner surface, W/(m2 K)
    double innerSurface = 0.0;          // pi d L, m2
    double pipeLossCoefficient = 0.0;   // U A, W/K
    double lossPowerCoefficient = 0.0;  // (3.6 U) A, kJ/(h K)
    double flushFlow = 0.0;             // flow that replaces a third of the contents per step, kg/s
    double contentsHeatCapacity = 0.0;  // c_p pi d d / 4 L 1000, J/K
};

PipeSegmentProperties computePipeSegmentProperties(const PipeSegmentParameters& parameters);

// Properties kept with the parameters they were worked out from, so that a
// step repeats the two logarithms and the divisions only after a change.
struct PipePropertiesCache {
    PipeSegmentParameters parameters;  // the configuration of the kept properties
    PipeSegmentProperties properties;  // computePipeSegmentProperties(parameters)
    bool filled = false;               // false until the first use and after a reset
};

// computePipeSegmentProperties(parameters), bit for bit: the kept properties
// when all six parameters have the bits they had (so a NaN parameter is kept
// too, and -0 differs from +0), else worked out afresh and kept.
const PipeSegmentProperties& cachedPipeSegmentProperties(const PipeSegmentParameters& parameters,
                                                         PipePropertiesCache& cache);

// computePipeSegmentProperties(parameters), bit for bit, leaving the cache as
// it is: for readers of a model's state, which they may not change.
PipeSegmentProperties keptPipeSegmentProperties(const PipeSegmentParameters& parameters,
                                                const PipePropertiesCache& cache);

// The flushed regime's outlet, the steady balance:
//   T_out = ((m cp - UA/2) T_in + UA T_amb) / (UA/2 + m cp)
double computeFlushedOutletTemperature(double inletTemperature, double massFlow,
                                       double ambientTemperature,
                                       const PipeSegmentProperties& properties);

// The segment calculation without the flushed outlet: rate, indicator, loss
// and flow; flushedOutletTemperature is left as it was.
void computePipeSegmentRateAndLoss(double inletTemperature, double massFlow,
                                   double ambientTemperature, double meanTemperature,
                                   double outletTemperature, PipeSegmentOutputs& outputs,
                                   const PipeSegmentProperties& properties);

// The stateless segment calculation on a pipe's properties, all five
// outputs. A NaN massFlow counts as meeting the flush flow (rate 0) and as
// positive (indicator 1, loss from the mean of inlet and outlet).
void computePipeSegment(double inletTemperature, double massFlow, double ambientTemperature,
                        double meanTemperature, double outletTemperature,
                        PipeSegmentOutputs& outputs, const PipeSegmentProperties& properties);

// Mass flow that replaces a third of the pipe's contents in one time step, kg/s.
double pipeFlushFlow(double diameter, double length, double timeStep);

// One pipe instance: four held inputs, the mean-temperature integrator and
// the outlet selection. output() runs in the output phase, update() in the
// update phase with the same inlet temperature.
class PipeSegment {
public:
    void initialize();

    // Runs the segment calculation on the held values, loads or reloads the
    // integrator with this step's inlet temperature and returns the selected
    // outlet temperature: the flushed outlet while the held flow exceeds the
    // flush flow (or is NaN), else 2 T_mean - T_in for a positive held flow,
    // else T_mean.
    double output(double inletTemperature, double ambientTemperature,
                  const PipeSegmentProperties& properties);

    // Stores this step's inlet temperature and mass flow, mean and outlet,
    // and integrates the mean temperature.
    void update(double inletTemperature, double massFlow);

    // Results of this step's output(); they carry nothing to the next step.
    // flushedOutletTemperature is worked out only in a step whose outlet it
    // is (the flushed regime) and is NaN in every other step.
    const PipeSegmentOutputs& outputs() const { return stepOutputs_; }
    double meanTemperature() const { return stepMeanTemperature_; }
    double selectedOutletTemperature() const { return stepSelectedOutletTemperature_; }

    // Held state, for inspection.
    const UnitDelay& heldInletTemperature() const { return heldInletTemperature_; }
    const UnitDelay& heldMassFlow() const { return heldMassFlow_; }
    const UnitDelay& heldMeanTemperature() const { return heldMeanTemperature_; }
    const UnitDelay& heldOutletTemperature() const { return heldOutletTemperature_; }
    const ClampedIntegrator& meanTemperatureIntegrator() const { return meanTemperatureIntegrator_; }

private:
    UnitDelay heldInletTemperature_;       // inlet temperature of the previous step, degC
    UnitDelay heldMassFlow_;               // mass flow of the previous step, kg/s
    UnitDelay heldMeanTemperature_;        // integrator output of the previous step, degC
    UnitDelay heldOutletTemperature_;      // selected outlet of the previous step, degC
    ClampedIntegrator meanTemperatureIntegrator_;  // the pipe's mean fluid temperature, degC

    PipeSegmentOutputs stepOutputs_;              // this step's segment calculation
    double stepMeanTemperature_ = 0.0;            // this step's integrator output, degC
    double stepSelectedOutletTemperature_ = 0.0;  // this step's selected outlet, degC
};

}  // namespace tervalo
