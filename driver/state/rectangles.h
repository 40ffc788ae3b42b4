// Arithmetic on rectangles, whose right and bottom edges are exclusive.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/include/d3dm/types.h"

namespace tessu {

// The rectangle with its edges in order.
constexpr Rect ordered(const Rect& rect) {
  return {std::min(rect.left, rect.right), std::min(rect.top, rect.bottom), std::max(rect.left, rect.right),
          std::max(rect.top, rect.bottom)};
}

// Empty, and perhaps inverted, when the two do not meet.
constexpr Rect intersection(const Rect& a, const Rect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

constexpr Rect moved(const Rect& rect, int32_t x, int32_t y) {
  return {rect.left + x, rect.top + y, rect.right + x, rect.bottom + y};
}

}  // namespace tessu
