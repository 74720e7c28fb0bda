// The summary of a run as the tervalo program shows it: a text report for
// standard output and the JSON document of runner/SummaryJson.h.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "runner/Summary.h"
#include "runner/SummaryJson.h"

namespace tervalo::cli {

// The summary as a text report for standard output.
void writeSummaryText(const runner::RunSummary& summary, std::ostream& out);

using runner::summaryToJson;

// One line for each energy balance that does not close within the audit's
// share, naming the balance: "warning: ..." when the run's balance does not
// close, "note: ..." when it closes over the run but not within some months.
std::vector<std::string> auditWarnings(const runner::EnergyAudit& audit);

}  // namespace tervalo::cli
