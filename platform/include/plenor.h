// The display-configuration library.
#pragma once

#include <cstdint>

namespace tessu {

struct PlenorSettings {
  // The one setting that the device library wants to know of when a device is opened.
  static constexpr uint32_t DEVICE_OPEN_FLAG = 1u << 31;

  uint32_t flags;
};

extern "C" const PlenorSettings* get_plenor_settings();

}  // namespace tessu
