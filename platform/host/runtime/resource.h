// What the runtime remembers of a resource. It is a plain value that owns nothing, and passes for the handle.
#pragma once

#include <cstdint>

#include "platform/include/d3dm/types.h"

namespace tessu::host {

struct Resource {
  operator ResourceHandle*() const { return handle; }
  Rect bounds() const { return {0, 0, width, height}; }

  ResourceHandle* handle = nullptr;
  Format format = Format::NONE;
  int32_t width = 0;
  int32_t height = 0;
  uint32_t byte_size = 0;
};

}  // namespace tessu::host
