// The last three vertex constants are the render library's. With them a position-only variant finds a vertex's tile.
#pragma once

#include "fixedfunction/emit/operands.h"

namespace tessu::fft {

constexpr Source TILE_OFFSET = constant(253);
constexpr Source TILE_SCALE = constant(254);
constexpr Source TILE_PACKING = constant(255);

}  // namespace tessu::fft
