// Names, units and meanings of the six inputs of the input record, in
// record order, for hosts that address them by name.
#pragma once

#include <cstddef>
#include <string_view>

#include "model/Tervalo.h"

namespace tervalo {

struct InputInfo {
    double ExternalInputs::*field;  // the field of the record
    std::string_view name;          // the field's name
    std::string_view unit;          // unit of the value
    std::string_view meaning;       // what the input carries
};

inline constexpr std::size_t inputCount = 6;

inline constexpr InputInfo inputTable[inputCount] = {
    {&ExternalInputs::irradianceTotal, "irradianceTotal", "W/m2", "total solar irradiance in the collector plane"},
    {&ExternalInputs::irradianceDiffuse, "irradianceDiffuse", "W/m2", "diffuse irradiance in the collector plane"},
    {&ExternalInputs::incidenceAngle, "incidenceAngle", "degrees", "angle of incidence of the beam irradiance on the collector"},
    {&ExternalInputs::outdoorTemperature, "outdoorTemperature", "degC", "outdoor air around the collector field and the primary pipes"},
    {&ExternalInputs::coldWaterTemperature, "coldWaterTemperature", "degC", "cold mains water entering the tanks and the mixing valves"},
    {&ExternalInputs::buildingDrawFlow, "buildingDrawFlow", "l/h", "hot-water draw-off of the whole building"},
};

}  // namespace tervalo
