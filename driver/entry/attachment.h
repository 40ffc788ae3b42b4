// The library's life in a process: attach opens the processor and makes the device, and detach undoes all of it.
#pragma once

#include "driver/device/device.h"

namespace tessu {

// Null unless the library is attached.
extern DeviceObject* g_device;

}  // namespace tessu
