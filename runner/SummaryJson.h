// The summary of a run as a JSON document: the one that `tervalo run --json`
// writes and that the Python package reads back as its summary.
//
//   {"steps", "stepSeconds", "collectorArea",
//    "weather": {the file, its site, plane and figures} (a run over a weather file),
//    "totals": {meter name: kWh, ...}, "indicators": {...},
//    "plant": {comfort by tap, stagnation, extreme temperatures},
//    "months": [{"year", "month", "firstStep", "steps", "energies", "indicators"}, ...]}
//
// Numbers are written in their shortest round-trip form; unavailable ratios
// and non-finite energies are null.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "runner/Summary.h"

namespace tervalo::runner {

nlohmann::ordered_json summaryToJson(const RunSummary& summary);

// The document as a file holds it: indented by two, with a final newline.
std::string summaryJsonText(const RunSummary& summary);

}  // namespace tervalo::runner
