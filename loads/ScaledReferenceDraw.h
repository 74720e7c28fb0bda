// The reference year's draw-off scaled to the building's occupants.
//
//   V_day(d) = (persons * litresPerPersonDay) (1 + 0.1 cos(2 pi ((d + 1/2) - 15) / 365))
//   flow(d, m) = V_day(d) * r(m),   r(m) = 60 p(h_m) / sum_m' p(h_m')   [1/h]
// d the day of the year from 0, m the minute of the day, h_m = (m + 1/2) / 60
// the clock hour at the minute's midpoint, and the daily profile
//   p(h) = 0.05 / 24 + sum_peaks share / (sigma sqrt(2 pi)) exp(-x^2 / 2),
//   x = (h - h_peak + w) / sigma for w in -24, 0, 24 (wrapped around midnight),
// with peaks at 07:30 (35 %, sigma 1 h), 12:30 (15 %, 1.5 h), 20:00 (45 %, 1.75 h).
// The year draws persons * litresPerPersonDay * 365 litres.
//
// This is the built-in reference year's draw-off, whose peak table the host
// keeps with the rest of that year; it is repeated here so that the library
// stands alone. With the default building (100 occupants at 45 l) the flows
// are those of the reference year bit for bit: 100 * 45 and 40 dwellings *
// 112.5 l are the same double.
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
