#include "platform/include/vrxuser.h"

#include "platform/host/system/probe.h"

namespace tessu {

using host::admit_call;

struct VrxDevice : host::Counted {
  VrxDeviceInfo info = {50, 1};
};

// An open library counts among what is still held, so that a test sees one that is never closed.
int vrx_library_open(uint32_t flags) {
  if (!admit_call(__func__, flags)) return -1;
  host::count_acquired();
  return 0;
}

void vrx_library_close() {
  admit_call(__func__);
  host::count_released();
}

uint32_t vrx_device_getcount() { return admit_call(__func__) ? 1 : 0; }

VrxDevice* vrx_device_open(uint32_t device_number, uint32_t flags) {
  return admit_call(__func__, device_number, flags) ? new VrxDevice : nullptr;
}

void vrx_device_close(VrxDevice* device) {
  admit_call(__func__);
  delete device;
}

void vrx_device_getinfo(VrxDevice* device, VrxDeviceInfo* info) { *info = device->info; }

}  // namespace tessu
