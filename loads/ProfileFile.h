// A draw-off profile read from a CSV file and resampled to 60 s steps.
//
// The header names the columns; "time" (seconds from the profile's start) and
// "buildingDrawFlow" (l/h of mixed water at the tap set-point) are required,
// others are ignored. Fields are separated by commas; blank lines are skipped,
// and so is a UTF-8 byte-order mark before the header; a line is at most 1 MiB.
// The first row is at time 0 and the rows follow at one fixed step, which must
// divide 60 s or be a whole multiple of it. Each row's flow holds from its time
// to the next row's, the last row's for one more step.
//
// Resampling keeps the volume of every interval:
//   a step of 60 / k s (k whole): a 60 s step takes the mean of its k rows;
//   a step of k 60 s: each of its k steps takes the row's flow.
// The profile must fill whole 60 s steps. It is used as it is, the host
// repeating it when the run is longer.
#pragma once

#include <istream>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "loads/DrawProfile.h"

namespace tervalo::loads {

inline constexpr std::string_view profileTimeColumn = "time";
inline constexpr std::string_view profileFlowColumn = "buildingDrawFlow";

struct ProfileReadResult {
    DrawFlowSeries flow;  // l/h per 60 s step
    std::string error;    // "file:line: what is wrong", empty on success
    bool ok() const { return error.empty(); }
};

// Reads the profile from `input`; `fileName` names it in messages.
ProfileReadResult readDrawProfileCsv(std::istream& input, std::string_view fileName);

// Writes `flow` (l/h per 60 s step) as the profile that readDrawProfileCsv
// reads back bit for bit: the header, then one row a step with the time in
// whole seconds and the flow in the shortest form that round-trips.
void writeDrawProfileCsv(std::ostream& output, std::span<const double> flow);

}  // namespace tervalo::loads
