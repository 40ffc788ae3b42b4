// Moves pixels between a surface and the screen, through the system's graphics device interface.
#pragma once

#include <cstdint>

#include "driver/resources/surface.h"

namespace tessu {

// Copies the screen into the same place on the surface, as far as the rectangle lies on it.
Result read_back_screen(Surface& surface, const Rect& rect);

// Copies a rectangle that lies on the surface to (x, y) on the screen.
Result screen_blit(const Surface& surface, const Rect& rect, int32_t x, int32_t y);

}  // namespace tessu
