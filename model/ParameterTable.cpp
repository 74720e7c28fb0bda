#include "model/ParameterTable.h"

namespace tervalo {

const ParameterInfo* findParameter(std::string_view name) {
    for (const ParameterInfo& row : parameterTable) {
        if (row.name == name) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace tervalo
