// The reference year's draw-off scaled to the building's occupants: the daily
// peaks and seasonal swing of loads/ReferenceDrawOff.h, for a building whose
// mean day draws persons * litresPerPersonDay litres.
//
//   flow(d, m) = V_day(d) * r(m),  V_day the day's volume and r the minute's
//   share per hour of loads/ReferenceDrawOff.h, with V_mean = persons * litres
// The year draws persons * litresPerPersonDay * 365 litres. With the default
// building (100 occupants at 45 l) the flows are those of the reference year
// bit for bit: 100 * 45 and 40 dwellings * 112.5 l are the same double.
#pragma once

#include "loads/DrawProfile.h"

namespace tervalo::loads {

inline constexpr double defaultLitresPerPersonDay = 45.0;  // mixed water at the tap set-point, l/(person d)

struct ScaledReferenceOptions {
    double occupants = 100.0;                              // people in the building
    double litresPerPersonDay = defaultLitresPerPersonDay;  // year-mean draw of one person, l/d
};

// The year of 525,600 steps.
DrawFlowSeries scaledReferenceDrawFlow(const ScaledReferenceOptions& options);

}  // namespace tervalo::loads
