// Plausible made-up report data: a year of a 40 m2 collector field on a
// building with four dwelling types, for the page tests and the sample page.
#pragma once

#include "report/HtmlReport.h"

namespace tervalo::report::testing {

ReportData syntheticYear();
SweepReportData syntheticSweep();

}  // namespace tervalo::report::testing
