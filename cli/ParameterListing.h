// "tervalo params": the 80 parameters with their defaults, units and
// meanings, in record order, as aligned columns.
#pragma once

#include <ostream>

namespace tervalo::cli {

void writeParameterListing(std::ostream& out);

}  // namespace tervalo::cli
