// A sweep's plan: the variants of a base case, each a set of values for a
// few named settings (parameters, or run-level settings such as the site of
// the reference year), and the case each variant runs.
//
// Two ways to write the variants:
//   axes   "NAME=V1,V2,..." or "NAME=START:STOP:STEP" per setting; the
//          variants are their Cartesian product, the FIRST axis varying
//          SLOWEST (as nested loops in the written order, the last axis
//          innermost). START:STOP:STEP is the decimal grid START + k STEP,
//          k = 0, 1, ..., up to and including STOP when STOP lies on it;
//          each value is the double nearest that decimal, so 0.1:0.3:0.1
//          gives exactly 0.1, 0.2 and 0.3.
//   table  one row per variant, a column per setting and an optional
//          "name" column; an empty field keeps the base case's value.
// Variants are numbered from 1 in plan order; a variant without a name is
// called "v" and its number.
//
// The plan never holds the product: a variant is formed from its number
// when it is needed, so a plan's memory is that of its axes or its rows.
#pragma once

#include <istream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Step.h"
#include "model/ParameterTable.h"
#include "model/Tervalo.h"
#include "runner/BuildingDraw.h"
#include "runner/ParameterSettings.h"
#include "runner/RunCase.h"
#include "runner/Status.h"
#include "weather/MinuteWeather.h"
#include "weather/SolarPosition.h"

namespace tervalo::runner {

// RunCase, everything that defines one run, and resolveRunCase() are in
// runner/RunCase.h.

// A run-level setting that a variant may change besides the parameters. One
// row per setting in runSettingTable(): a front end that adds a setting to
// RunCase adds its row there, and sweeps can vary it.
struct RunSettingInfo {
    std::string_view name;     // column of a variants table, NAME of an axis
    std::string_view meaning;  // one line for the documentation
    bool numeric = false;            // a number (ranges allowed) rather than a text
    bool notWithInputFile = false;   // the site: the reference year's or a weather file's, not an input CSV's
    bool weatherOnly = false;        // meaningful only over a weather file
    bool holdsCommas = false;        // a value is a list ("8,8,6,2"): an axis separates them by ';'
    bool derivesParameters = false;  // sets parameters itself: the case's parameters are derived anew
    // Writes `text` into `run`, or says why it cannot (the message without
    // the variant or the column, which the caller adds).
    Status (*apply)(std::string_view text, RunCase& run) = nullptr;
    // The setting's value in `run`, as the result table shows it.
    std::string (*show)(const RunCase& run) = nullptr;
};

std::span<const RunSettingInfo> runSettingTable();

// A column of the plan: one parameter or one run-level setting.
struct PlanColumn {
    std::string_view name;                     // as the table and the results name it
    const ParameterInfo* parameter = nullptr;  // the parameter, or null
    const RunSettingInfo* setting = nullptr;   // the run-level setting, or null
};

// The setting called `name`, or an error naming the nearest known name.
Status findPlanColumn(std::string_view name, PlanColumn& column);

// One variant as the plan gives it: its values still as text.
struct Variant {
    long number = 0;                      // 1-based position in the plan
    std::string name;                     // its name, or "v" and its number
    std::vector<std::string_view> texts;  // one per plan column; empty keeps the base value
};

class SweepPlan {
public:
    // The product of axes, each "NAME=V1,V2,..." or "NAME=START:STOP:STEP".
    // A message names the axis: "--vary tankVolume1=0.1:0.3:0: the step is 0".
    static Status fromAxes(std::span<const std::string> axes, SweepPlan& plan);

    // A table: `header` names the columns ("name" optional, the others
    // settings), `rows` holds one row per variant with a field per column;
    // `lines[i]` is the line of row i in its file and `sourceName` the file,
    // for messages.
    static Status fromTable(std::span<const std::string> header,
                            std::vector<std::vector<std::string>> rows, std::vector<long> lines,
                            std::string sourceName, SweepPlan& plan);

    // A variants CSV: a header row, then one row per variant.
    static Status fromCsv(std::istream& stream, std::string sourceName, SweepPlan& plan);

    const std::vector<PlanColumn>& columns() const { return columns_; }
    long size() const { return size_; }

    // The variant numbered `number` (1 to size()).
    void variant(long number, Variant& variant) const;

    // Where a variant comes from in messages: "variant 'v3'" and, for a
    // table, " (plan.csv line 4)".
    std::string describe(const Variant& variant) const;

private:
    std::vector<PlanColumn> columns_;
    long size_ = 0;
    // Axes: the values of each column, in order.
    std::vector<std::vector<std::string>> axes_;
    // Table: the rows, their names (empty: numbered) and their lines.
    std::vector<std::vector<std::string>> rows_;
    std::vector<std::string> names_;
    std::vector<long> lines_;
    std::string sourceName_;
    bool table_ = false;
};

// The case that `variant` runs: `base` with the variant's values written
// over it. A bad value names the variant, its row and the column.
Status applyVariant(const SweepPlan& plan, const Variant& variant, const RunCase& base,
                    RunCase& run);

// Checks every variant of `plan` over `base` before anything runs; the
// first bad one gives the message.
Status validatePlan(const SweepPlan& plan, const RunCase& base);

// The values of a decimal range "START:STOP:STEP" (already split), or why
// there are none.
Status decimalRange(std::string_view start, std::string_view stop, std::string_view step,
                    std::vector<double>& values);

}  // namespace tervalo::runner
