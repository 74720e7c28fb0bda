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
    const ReferenceYear year(ReferenceYearOptions{.site = options.site});
    const long steps = options.steps == 0 ? ReferenceYear::stepCount : options.steps;
    if (options.outputPath == standardStreamName) {
        writeReferenceCsv(year, steps, console.out);
        console.out.flush();
        return console.out ? Status::success()
                           : Status::fileFailure("cannot write to standard output");
    }
    AtomicOutputFile file;
    Status status = file.open(options.outputPath);
    if (!status.ok()) {
        return status;
    }
    writeReferenceCsv(year, steps, file.stream());
    return file.commit();
}

}  // namespace tervalo::cli
