// Makes contexts and resources for the runtime. On failure nothing is left of them, and the record's handle is null.
#pragma once

#include "driver/device/device.h"
#include "platform/include/d3dm/callbacks.h"

namespace tessu {

Result create_context(DeviceObject& device, CreateContextArgs& args);
Result create_resource(DeviceObject& device, CreateResourceArgs& args);

}  // namespace tessu
