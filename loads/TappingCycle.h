// The 24-hour tapping cycles of the EU water-heater rules, as the draw-off of
// a building whose every dwelling runs the cycle each day.
//
// Source of the cycles: Commission Regulation (EU) No 814/2013 of 2 August 2013
// (ecodesign requirements for water heaters and hot water storage tanks),
// Annex III, Table 1 "24-h load profiles of water heaters"; the same cycles are
// those of EN 16147 and of Delegated Regulation (EU) No 812/2013. Each tapping
// has its clock time, its useful energy Qtap in kWh, its flow rate f in l/min,
// the temperature Tm from which the drawn water counts as useful and, for some,
// the peak temperature Tp to be reached during the tapping. The day's energies
// are M 5.845, L 11.655, XL 19.07 and XXL 24.53 kWh.
//
// A tapping of energy Q drawn at the tap set-point T_set from cold water at
// T_cold is the volume of mixed water
//   V = Q / (rho c (T_set - T_cold)),   rho = 1 kg/l, c = 4180 J/(kg K),
// the cold water taken at the step the tapping starts; it runs at the table's
// flow f for V / f minutes, spread over the 60 s steps it overlaps in
// proportion to the overlap, so the steps carry exactly V. With T_set at or
// below T_cold no heat is asked for and nothing is drawn.
//
// Each dwelling shifts each tapping of the cycle by its own offset, whole
// seconds uniform in -1800..1800, drawn once from its seeded stream; its
// shifted cycle then repeats every day of the year, wrapping at midnight and
// at the year's end.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "loads/DrawProfile.h"

namespace tervalo::loads {

enum class TappingProfile { M, L, XL, XXL };

struct Tapping {
    int startMinute;            // clock time of the tapping, minutes after 00:00
    double energy;              // Qtap, useful energy, kWh
    double flowRate;            // f, l/min
    double countingTemperature; // Tm, from which the water counts as useful, degC
    double usefulTemperature;   // Tp where the table gives one, else Tm, degC
};

inline constexpr double tappingStandardColdWater = 10.0;  // cold water of the test conditions, degC
inline constexpr std::uint64_t defaultTappingSeed = 0x7A991C5EEDULL;
inline constexpr double defaultTappingMaximumShift = 1800.0;  // s, either way

std::span<const Tapping> tappingCycle(TappingProfile profile);
std::string_view tappingProfileName(TappingProfile profile);  // "M", "L", "XL", "XXL"
double tappingCycleEnergy(TappingProfile profile);            // sum of Qtap, kWh

struct TappingOptions {
    TappingProfile profile = TappingProfile::M;
    double dwellings = 1.0;                          // dwellings running the cycle (whole number)
    double tapSetpointTemperature = 50.0;            // degC
    double heatCapacity = tapWaterHeatCapacity;      // J/(kg K)
    double maximumShift = defaultTappingMaximumShift;  // largest shift of a tapping, s
    std::uint64_t seed = defaultTappingSeed;         // seed of the dwellings' shifts
};

// The dwellings' shifted cycles, drawn once from the seed: what a host that
// learns the cold water day by day needs to add the tappings of each day.
class TappingSchedule {
public:
    explicit TappingSchedule(const TappingOptions& options);

    // Adds the tappings of day `day` (0..364) to `flow`, a year of steps that
    // a tapping running past the year's end wraps around. `coldWaterOfDay`
    // holds one value or the day's 1,440, degC. No tapping of the cycles
    // crosses midnight, so a day's steps are complete once their day is added.
    void addDay(int day, std::span<const double> coldWaterOfDay, std::span<double> flow) const;

private:
    TappingOptions options_;
    std::span<const Tapping> cycle_;
    std::vector<double> shiftedStarts_;  // each dwelling's tappings, s after midnight, dwelling by dwelling
};

// The year of 525,600 steps. `coldWaterTemperature` holds either one value
// for the whole year or one per step, degC.
DrawFlowSeries tappingDrawFlow(const TappingOptions& options,
                               std::span<const double> coldWaterTemperature);

}  // namespace tervalo::loads
