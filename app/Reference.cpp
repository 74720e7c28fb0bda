/*
 * Writes the built-in reference year as a CSV of one row per step. The header and the rows both
 * walk inputTable, so a name and its values share a column. referenceCommand() settles the step
 * count, 0 meaning one year, and sends the same text to standard output or to a file.
 */
#include "app/Reference.h"

#include "app/Calendar.h"
#include "app/Files.h"
#include "app/InputCsv.h"
#include "app/Run.h"
#include "app/Text.h"
#include "model/InputTable.h"

namespace tervalo::host {

void writeReferenceCsv(const ReferenceYear& year, long steps, std::ostream& out) {
    std::string line(timeColumnName);
    for (const InputInfo& input : inputTable) {
        line += ',';
        line += input.name;
    }
    line += '\n';
    out << line;
    for (long step = 0; step < steps; ++step) {
        const ExternalInputs inputs = year.inputsAt(step % ReferenceYear::stepCount);
        // Time keeps rising while the inputs wrap: step 525,600 takes the inputs of step 0 but is
        // stamped 31,536,000 s.
        line = std::to_string(step * calendar::stepSeconds);
        for (const InputInfo& input : inputTable) {
            line += ',';
            appendRoundTrip(line, inputs.*input.field);
        }
        line += '\n';
        out << line;
    }
}

Status referenceCommand(const ReferenceOptions& options, Console& console) {
    if (options.steps < 0) {
        return Status::badInput("--steps " + std::to_string(options.steps) +
                                ": must not be negative");
    }
    const ReferenceYear year(ReferenceYearOptions{options.site});
    const long steps = options.steps == 0 ? ReferenceYear::stepCount : options.steps;
    if (options.outputPath == standardStreamName) {
        writeReferenceCsv(year, steps, console.out);
        // Flushed before the stream is tested, since a buffered write can fail only now.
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

}  // namespace tervalo::host
