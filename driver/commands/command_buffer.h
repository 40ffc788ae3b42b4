// Runs the commands that lie between two offsets of a buffer. A command that fails is left out and the rest still run;
// a record that makes no sense or does not fit ends the buffer, since nothing says where the next one starts. Either
// gives E_FAIL.
#pragma once

#include <cstdint>

#include "driver/device/render_context.h"

namespace tessu {

Result process_command_buffer(RenderContext& context, const uint8_t* buffer, uint32_t start, uint32_t end);

}  // namespace tessu
