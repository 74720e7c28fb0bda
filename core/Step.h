// The step of the whole installation: every integrator, meter, calendar and
// input series counts time in steps of this length.
#pragma once

namespace tervalo {

inline constexpr long stepSeconds = 60;  // one model step, s

}  // namespace tervalo
