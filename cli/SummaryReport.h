// The summary of a run as the tervalo program shows it: a text report for
// standard output and a JSON document.
#pragma once

#include <nlohmann/json.hpp>

#include <ostream>

#include "runner/Summary.h"

namespace tervalo::cli {

// The summary as a text report for standard output.
void writeSummaryText(const runner::RunSummary& summary, std::ostream& out);

// The summary as JSON: unavailable ratios and non-finite energies are null.
nlohmann::ordered_json summaryToJson(const runner::RunSummary& summary);

}  // namespace tervalo::cli
