// The solar distribution loop: collector -> primary supply pipe -> four
// supply branches -> tank solar coils -> four return branches -> return
// mixing -> primary return pipe -> collector. The branch pipes belong to
// their dwelling units; the loop holds the two primary pipes.
//
// Return mixing of the branch flows F_k at outlet temperatures T_k:
//   F = ((F1 + F2) + F3) + F4
//   T_return = (((T1 F1 + T2 F2) + T3 F3) + T4 F4) / F  for F > 0, else T1
#pragma once

#include <array>

#include "hydraulics/PipeSegment.h"
#include "model/DwellingTypes.h"
#include "model/Tervalo.h"

namespace tervalo {

inline constexpr double branchPipeAmbientTemperature = 18.0;  // degC, inside the building

// Configuration of the two primary pipes, read from the parameters at every use.
PipeSegmentParameters primaryPipeParameters(const Parameters& parameters);

// Configuration of the eight branch pipes, read from the parameters at every use.
PipeSegmentParameters branchPipeParameters(const Parameters& parameters);

// Flow-weighted mean of the return branch outlets; a total flow that is not
// positive selects the type-1 return outlet.
double mixReturnTemperature(const std::array<double, dwellingTypeCount>& flows,
                            const std::array<double, dwellingTypeCount>& temperatures);

struct SolarDistributionLoop {
    PipeSegment primarySupplyPipe;  // collector field to the building, outdoors
    PipeSegment primaryReturnPipe;  // building back to the collector field, outdoors

    void initialize();
};

}  // namespace tervalo
