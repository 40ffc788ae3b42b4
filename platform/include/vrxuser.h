// The maker's device library, which opens the graphics processor.
#pragma once

#include <cstdint>

namespace tessu {

struct VrxDevice;

struct VrxDeviceInfo {
  uint32_t device_id;
  uint32_t revision;
};

extern "C" {
// Gives 0 on success.
int vrx_library_open(uint32_t flags);
void vrx_library_close();
uint32_t vrx_device_getcount();
VrxDevice* vrx_device_open(uint32_t device_number, uint32_t flags);
void vrx_device_close(VrxDevice* device);
void vrx_device_getinfo(VrxDevice* device, VrxDeviceInfo* info);
}

}  // namespace tessu
