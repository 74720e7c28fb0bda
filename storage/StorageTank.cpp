#include "storage/StorageTank.h"
