// A fixture of the layer check: runner/ writes to no terminal.
#include <iostream>
