// The screen that the system's device contexts draw on, which on the host is a picture in memory.
#pragma once

#include <cstdint>

#include "platform/host/system/pixels.h"

namespace tessu::host {

constexpr int32_t DEFAULT_SCREEN_WIDTH = 240;
constexpr int32_t DEFAULT_SCREEN_HEIGHT = 320;

// Leaves the screen black. The driver reads the size once, when it is loaded.
void reset_screen(int32_t width = DEFAULT_SCREEN_WIDTH, int32_t height = DEFAULT_SCREEN_HEIGHT);

PixelView screen_pixels();

}  // namespace tessu::host
