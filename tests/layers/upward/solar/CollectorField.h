// A fixture of the layer check: the header an upward include would reach.
#pragma once
