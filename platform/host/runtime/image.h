// A picture of ARGB 8888 words, top row first: what goes into textures and what comes out of surfaces and the screen.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/host/system/pixels.h"

namespace tessu::host {

struct Image {
  // paint(x, y) gives the colour of each pixel.
  template <typename Paint>
  static Image painted(int32_t width, int32_t height, Paint paint) {
    Image image = {width, height};
    image.pixels.reserve(width * height);
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) image.pixels.push_back(paint(x, y));
    }
    return image;
  }

  static Image of(const PixelView& view);

  uint32_t at(int32_t x, int32_t y) const { return pixels[y * width + x]; }
  // The next mip level: each pixel is the mean of four.
  Image halved() const;
  void copy_to(const PixelView& view) const;

  bool operator==(const Image& other) const { return width == other.width && pixels == other.pixels; }

  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;
};

constexpr uint32_t argb(const Colour& colour) { return ARGB_8888_PIXELS.pack(colour); }
constexpr Colour colour_of(uint32_t argb) { return ARGB_8888_PIXELS.unpack(argb); }

// Throws for a format that the driver has no colour surfaces of.
PixelLayout layout_of(Format format);

Image screen_image();

}  // namespace tessu::host
