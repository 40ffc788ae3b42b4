// Packed colours, which are ARGB 8888 wherever the runtime passes one, and their other forms.
#pragma once

#include <cstdint>

#include "platform/include/d3dm/types.h"

namespace tessu {

struct ColourBytes {
  uint8_t red, green, blue, alpha;
};

constexpr ColourBytes unpack_color_to_bytes(uint32_t colour) {
  return {static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8), static_cast<uint8_t>(colour),
          static_cast<uint8_t>(colour >> 24)};
}

constexpr Colour unpack_color_to_floats(uint32_t colour) {
  constexpr float FULL = 255.0f;
  const ColourBytes bytes = unpack_color_to_bytes(colour);
  return {bytes.red / FULL, bytes.green / FULL, bytes.blue / FULL, bytes.alpha / FULL};
}

// Keeps the top bits of each channel. Gives 0 for a format that is not one of the three 16-bit display formats.
constexpr uint16_t pack_color_16bit(uint32_t colour, Format format) {
  const auto [red, green, blue, alpha] = unpack_color_to_bytes(colour);
  switch (format) {
    case Format::RGB_565: return (red >> 3) << 11 | (green >> 2) << 5 | blue >> 3;
    case Format::ARGB_1555: return (alpha >> 7) << 15 | (red >> 3) << 10 | (green >> 3) << 5 | blue >> 3;
    case Format::ARGB_4444: return (alpha >> 4) << 12 | (red >> 4) << 8 | (green >> 4) << 4 | blue >> 4;
    default: return 0;
  }
}

}  // namespace tessu
