// Input files opened with a clear reason when they cannot be.
#pragma once

#include <fstream>
#include <string>

#include "runner/Status.h"

namespace tervalo::runner {

// Opens `path` for reading; a missing, unreadable or directory path gives a
// file failure that names it and the reason.
Status openInputFile(const std::string& path, std::ifstream& file);

}  // namespace tervalo::runner
