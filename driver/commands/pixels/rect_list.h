// The rectangles that follow a clear or a present. They stay where they are in the command buffer, aligned or not.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/include/d3dm/types.h"

namespace tessu {

class RectList {
 public:
  RectList(const void* rects, uint32_t size) : bytes_(static_cast<const uint8_t*>(rects)), size_(size) {}

  uint32_t size() const { return size_; }

  Rect operator[](uint32_t index) const {
    Rect rect;
    std::memcpy(&rect, bytes_ + index * sizeof rect, sizeof rect);
    return rect;
  }

 private:
  const uint8_t* bytes_;
  uint32_t size_;
};

}  // namespace tessu
