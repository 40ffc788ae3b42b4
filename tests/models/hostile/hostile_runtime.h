// A runtime that calls the driver's callbacks in any order and with any numbers, as a script of arbitrary bytes
// chooses. Its only promise is that every handle is live or null. It starts from a context that is ready to draw.
#pragma once

#include <string>

#include "platform/host/runtime/driver.h"

namespace tessu::test {

// Call it before the driver is loaded: rasterising a whole screen would take all the time.
void use_small_screen();

// What went wrong; empty when nothing did. The driver is left as it was found.
std::string check_callbacks(const host::Driver& driver, const uint8_t* script, size_t size);

}  // namespace tessu::test
