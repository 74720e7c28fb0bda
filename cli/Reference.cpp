#include "cli/Reference.h"

#include "cli/Files.h"
#include "cli/Run.h"
#include "runner/ReferenceYear.h"

namespace tervalo::cli {

using runner::ReferenceYear;
using runner::ReferenceYearOptions;

Status referenceCommand(const ReferenceOptions& options, Console& console) {
    if (options.steps < 0) {
        return Status::badInput("--steps " + std::to_string(options.steps) +
                                ": must not be negative");
    }
    if (Status status = runner::checkSite(options.site, "--"); !status.ok()) {
        return status;
    }
    const ReferenceYear year(ReferenceYearOptions{.site = options.site});
    const long steps = options.steps == 0 ? ReferenceYear::stepCount : options.steps;
    OutputSet outputs(console);
    std::ostream* csv = outputs.addRequired("--output", options.outputPath);
    if (!outputs.status().ok()) {
        return outputs.status();
    }
    writeReferenceCsv(year, steps, *csv);
    return outputs.commit();
}

}  // namespace tervalo::cli
