#include "app/SolarPosition.h"
