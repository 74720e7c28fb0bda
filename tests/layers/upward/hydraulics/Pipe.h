// A fixture of the layer check: hydraulics/ may not include solar/.
#pragma once

#include "solar/CollectorField.h"
