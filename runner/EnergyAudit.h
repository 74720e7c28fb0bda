// The energy-balance audit of a run: for the run and for each calendar month,
// whether the heat that entered each part of the plant is the heat that left
// it plus the change of the heat it stores.
//
//   residual = inflows - outflows - stored change,  share = residual / throughput
//   throughput = the larger of inflows and outflows
//
// Tank k (all dwellings of type k, the meters' building totals):
//   inflows  solar coil heat + backup heat              (tankSolarEnergyk, tankBackupEnergyk)
//   outflows draw-off heat + heat lost                  (-tankDrawEnergyk, -tankLossEnergyk)
//   stored   N_k rho c_w sum(V_i T_i) of one tank, from its node temperatures
// Solar loop (collector field, the ten pipes, up to the coils):
//   inflows  irradiance absorbed by the collector       (its optical gain times the area)
//   outflows the collector's loss to the outdoor air, the pipe losses
//            (pipeLossEnergy) and the heat into the coils (tankSolarEnergyTotal)
//   stored   collector C A T_c + the primary pipes + N_k times each type's branches
// A residual above warningShare of the throughput gets a warning. The tank
// meters take the drawn water at the top node's temperature of the step's
// start, while the plug flow passes each node the water the node below has
// just received; that second-order difference keeps about 1 % of the drawn
// heat in every tank balance. Electric power in nodes 1, 2 and 4 heats a tank
// without a meter and shows as residual too.
//
// The audit starts after the first step, when every pipe has loaded its
// first temperature: the run's and the first month's balances leave that one
// minute out.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "model/DwellingTypes.h"
#include "model/EnergyMeters.h"
#include "runner/Calendar.h"
#include "runner/Simulation.h"
#include "solar/CollectorField.h"

namespace tervalo::runner {

inline constexpr double auditWarningShare = 0.02;  // residual share above which a balance is flagged
inline constexpr int auditBalanceCount = dwellingTypeCount + 1;  // the four tanks, then the loop

struct BalanceRow {
    std::string name;            // "Tank 1" ... "Tank 4", "Solar loop"
    double inflows = 0.0;        // kWh
    double outflows = 0.0;       // kWh
    double storedChange = 0.0;   // change of the stored heat, kWh
    double residual = 0.0;       // inflows - outflows - storedChange, kWh
    double throughput = 0.0;     // the larger of inflows and outflows, kWh
    double residualShare = 0.0;  // residual / throughput, NaN without throughput
    bool warning = false;        // |residualShare| above auditWarningShare
};

struct PeriodAudit {
    int year = 1;     // 1 for the first year of the run; unused for the run
    int month = -1;   // 0 January to 11 December; -1 for the whole run
    std::array<BalanceRow, auditBalanceCount> balances{};
};

struct EnergyAudit {
    bool available = false;           // false for a run of fewer than two steps
    PeriodAudit run;                  // from the end of the first step to the end of the run
    std::vector<PeriodAudit> months;  // every calendar month touched, in order
};

// The running sums an audit period is the difference of.
struct AuditTotals {
    MeterArray meters{};                                   // cumulative meters, kWh
    std::array<double, dwellingTypeCount> tankStored{};    // stored-heat change of all tanks of a type, kWh
    double loopStored = 0.0;                               // stored-heat change of collector and pipes, kWh
    double collectorAbsorbed = 0.0;                        // irradiance absorbed by the field, kWh
    double collectorLoss = 0.0;                            // the field's loss to the outdoor air, kWh
};

// The balances between two sets of running sums.
PeriodAudit auditPeriod(const AuditTotals& start, const AuditTotals& end);

class EnergyAuditObserver : public RunObserver {
public:
    // Months as `months` counts them: the 365-day year, or a weather file's.
    explicit EnergyAuditObserver(calendar::MonthCalendar months = {}) : months_(std::move(months)) {}

    void start(long) override;
    void afterStep(long, const MeterArray&) override {}
    void observePlant(long stepsDone, const PlantView& plant) override;
    void finish(long stepsDone, const MeterArray& meters) override;

    const EnergyAudit& audit() const { return audit_; }

private:
    AuditTotals totals_;                          // since the start of the run
    AuditTotals runStart_;                        // after the first step
    AuditTotals monthStart_;                      // at the start of the month under way
    std::array<double, dwellingTypeCount> tankHeat_{};    // stored heat of one tank of each type, kWh
    std::array<double, dwellingTypeCount> branchHeat_{};  // stored heat of one dwelling's branches, kWh
    double collectorHeat_ = 0.0;                  // stored heat of the collector field, kWh
    double primaryHeat_ = 0.0;                    // stored heat of the two primary pipes, kWh
    CollectorField collectorBefore_;              // the collector as the step found it
    calendar::MonthCalendar months_;              // where the months end
    long monthIndex_ = 0;                         // calendar month under way
    long stepsDone_ = 0;                          // steps seen
    EnergyAudit audit_;
};

}  // namespace tervalo::runner
