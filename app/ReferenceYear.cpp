/*
 * Keeps its options and answers each step with the same default-constructed inputs.
 */
#include "app/ReferenceYear.h"

namespace tervalo::host {

ReferenceYear::ReferenceYear(const ReferenceYearOptions& options) : options_(options) {}

ExternalInputs ReferenceYear::inputsAt(long) const { return ExternalInputs{}; }

}  // namespace tervalo::host
