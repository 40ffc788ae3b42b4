#pragma once

#include <string>

#include "platform/host/runtime/image.h"

namespace tessu::examples {

// Leaves out alpha, as the screen does. Throws std::runtime_error when the file cannot be written.
void write_png(const std::string& path, const host::Image& image);

}  // namespace tessu::examples
