// The name of a draw-off source as a user gives it: "reference",
// "stochastic", "tapping:M", "tapping:L", "tapping:XL", "tapping:XXL", or the
// path of a CSV profile. A name with a '/', a '\\' or a '.' is a path; any
// other name must be one of the names above, and an unknown one is reported
// with the nearest of them.
#pragma once

#include <string>
#include <string_view>

#include "loads/TappingCycle.h"

namespace tervalo::loads {

enum class DrawSourceKind { reference, stochastic, tapping, file };

struct DrawSource {
    DrawSourceKind kind = DrawSourceKind::reference;
    TappingProfile tapping = TappingProfile::M;  // for kind tapping
    std::string path;                            // for kind file
};

struct DrawSourceParse {
    DrawSource source;
    std::string error;  // empty on success
    bool ok() const { return error.empty(); }
};

DrawSourceParse parseDrawSource(std::string_view name);

}  // namespace tervalo::loads
