// What the driver says of itself and of the processor: its name, its capabilities and its display formats.
#pragma once

#include <cstdint>

#include "platform/include/d3dm/callbacks.h"
#include "platform/include/vrxuser.h"

namespace tessu {

constexpr Format DISPLAY_FORMATS[] = {Format::ARGB_8888, Format::ARGB_4444, Format::ARGB_1555, Format::RGB_565};

extern const DeviceCaps DEVICE_CAPS;

// The pool that a bit of DeviceCaps::surface_caps stands for.
Pool pool_for(uint32_t system_memory_bit);

AdapterIdentifier identify_adapter(const VrxDeviceInfo& processor);

}  // namespace tessu
