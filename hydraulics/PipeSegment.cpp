#include "hydraulics/PipeSegment.h"
