#include "runner/MeterCsv.h"

#include "core/Step.h"
#include "runner/Text.h"

namespace tervalo::runner {

void MeterCsvWriter::writeHeader() {
    line_ = "time";
    for (const OutputChannelInfo& channel : outputChannelTable) {
        line_ += ',';
        line_ += channel.name;
    }
    line_ += '\n';
    out_ << line_;
}

void MeterCsvWriter::writeRow(long stepsDone, const MeterArray& meters) {
    line_ = std::to_string(stepsDone * stepSeconds);
    for (double meter : meters) {
        line_ += ',';
        appendRoundTrip(line_, meter);
    }
    line_ += '\n';
    out_ << line_;
}

}  // namespace tervalo::runner
