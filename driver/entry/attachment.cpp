#include "driver/entry/attachment.h"

#include <utility>

#include "driver/resources/registry.h"
#include "platform/include/plenor.h"
#include "platform/include/system.h"
#include "platform/include/vrxuser.h"

namespace tessu {

DeviceObject* g_device = nullptr;

namespace {

constexpr uint32_t FIRST_DEVICE = 1;

// Without a device the library is closed again at once: detach closes only what a handle stands for.
VrxDevice* open_device_library(const PlenorSettings& settings) {
  if (vrx_library_open(0) != 0) return nullptr;
  VrxDevice* const handle =
      vrx_device_getcount() == 0
          ? nullptr
          : vrx_device_open(FIRST_DEVICE, (settings.flags & PlenorSettings::DEVICE_OPEN_FLAG) ? 1 : 0);
  if (!handle) vrx_library_close();
  return handle;
}

void close_device_library(VrxDevice* handle) {
  vrx_device_close(handle);
  vrx_library_close();
}

// After a failure the system detaches, which releases whatever was made.
bool attach(SysModule* module) {
  sys_disable_thread_notifications(module);
  create_registry();
  g_device = new DeviceObject;
  if (!g_device) return false;
  const PlenorSettings* settings = get_plenor_settings();
  return !failed(g_device->init_device(open_device_library(*settings), settings));
}

void detach() {
  DeviceObject* device = std::exchange(g_device, nullptr);
  VrxDevice* handle = device ? device->handle() : nullptr;
  if (device) device->release_device_members();
  destroy_live_objects();
  delete device;
  if (handle) close_device_library(handle);
  free_registry();
}

}  // namespace

int driver_attach_detach(SysModule* module, LibraryEvent reason, void*) {
  if (reason == LibraryEvent::PROCESS_ATTACH) return attach(module) ? 1 : 0;
  if (reason == LibraryEvent::PROCESS_DETACH) detach();
  return 1;
}

}  // namespace tessu
