/*
 * Hands out one constant settings record, shared by every caller.
 */
#include "platform/include/plenor.h"

namespace tessu {

const PlenorSettings* get_plenor_settings() {
  static constexpr PlenorSettings SETTINGS = {PlenorSettings::DEVICE_OPEN_FLAG};
  return &SETTINGS;
}

}  // namespace tessu
