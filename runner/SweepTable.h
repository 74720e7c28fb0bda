// The tables of a sweep's results, written one variant at a time, and the
// merge of the tables that the shards of one sweep wrote.
//
// Results CSV, one row per variant in plan order:
//   variant, name, <the plan's columns>, steps, <indicators>, <plant figures>,
//   <the 33 meters>
// where `variant` is the variant's number (from 1), the plan's columns hold
// the values each variant ran with (parameters and run-level settings by
// their names), the indicators are those of runner/Summary.h (solarFraction,
// tapComfort, collectorYieldPerArea, collectorEfficiency, pipeLossShare,
// tankLosses, tankLossShare; empty when not available), the plant figures
// those of runner/PlantFigures.h (stagnationMinutes,
// highestCollectorTemperature, highestTankTemperature, lowestTankTemperature,
// discomfortMinutes1..4, worstShortfall1..4) and the meters are
// the run's totals by channel name (collectorEnergy, ...).
// Month CSV, one row per variant and calendar month of its run:
//   variant, name, <the plan's columns>, year, month, firstStep, steps,
//   <indicators>, <the 33 meters' energies within the month>
// Numbers are written in their shortest form that reads back to the same
// double; a text field holding a comma, a quote or a line break is quoted.
// JSON: an array of one object per variant, one per line:
//   {"variant":1,"name":"v1","values":{...},"steps":...,
//    "indicators":{...},"plant":{...},"totals":{...}[,"months":[...]]}
// with unavailable indicators and non-finite numbers null.
#pragma once

#include <istream>
#include <ostream>
#include <span>
#include <string>

#include "runner/Status.h"
#include "runner/SweepRun.h"

namespace tervalo::runner {

// The names of the indicator columns, in table order.
std::span<const std::string_view> indicatorNames();

class SweepCsvWriter {
public:
    // `monthly`: the month table instead of the results table.
    SweepCsvWriter(std::ostream& out, const SweepPlan& plan, bool monthly = false);

    void writeHeader();
    void writeRow(const VariantResult& result);

private:
    std::ostream& out_;
    const SweepPlan& plan_;
    bool monthly_;
    std::string line_;  // reused for every row
};

class SweepJsonWriter {
public:
    // `monthly`: each variant carries its months.
    SweepJsonWriter(std::ostream& out, const SweepPlan& plan, bool monthly = false);

    void begin();
    void writeRow(const VariantResult& result);
    void end();

private:
    std::ostream& out_;
    const SweepPlan& plan_;
    bool monthly_;
    bool first_ = true;
    std::string line_;
};

// Joins the tables (results CSV, month CSV or JSON results) that the shards
// of one sweep wrote into the table of the whole sweep, byte for byte what
// one machine would have written: the rows ordered by their variant number. The headers
// must agree, no variant may appear twice, and none between 1 and the last
// may be missing. `names[i]` names `parts[i]` in messages.
Status mergeSweepTables(std::span<std::istream* const> parts, std::span<const std::string> names,
                        std::ostream& out);

}  // namespace tervalo::runner
