/*
 * Converts between images and pixels in memory. Both directions go through Colour and the view's
 * layout, so an image stays ARGB 8888 whatever the view holds, and one taken from a view without
 * alpha is opaque.
 */
#include "platform/host/runtime/image.h"

#include <algorithm>
#include <stdexcept>

#include "platform/host/system/screen.h"

namespace tessu::host {

Image Image::of(const PixelView& view) {
  return painted(view.width, view.height, [&](int32_t x, int32_t y) { return argb(view.read(x, y)); });
}

Image Image::halved() const {
  const auto pixel = [&](int32_t x, int32_t y) {
    // The clamp lets a side of one pixel be halved: a 1x4 image becomes 1x2, and its missing
    // column 1 is read as column 0.
    return colour_of(at(std::min(x, width - 1), std::min(y, height - 1)));
  };
  const auto pair = [&](int32_t x, int32_t y) { return mix(pixel(x, y), pixel(x + 1, y), 0.5f); };
  return painted(std::max(width / 2, 1), std::max(height / 2, 1),
                 [&](int32_t x, int32_t y) { return argb(mix(pair(2 * x, 2 * y), pair(2 * x, 2 * y + 1), 0.5f)); });
}

void Image::copy_to(const PixelView& view) const {
  // Only the overlap is copied, from the top left corner; nothing is scaled.
  for (int32_t y = 0; y < std::min(height, view.height); ++y) {
    for (int32_t x = 0; x < std::min(width, view.width); ++x) view.write(x, y, colour_of(at(x, y)));
  }
}

PixelLayout layout_of(Format format) {
  switch (format) {
    case Format::ARGB_8888: return ARGB_8888_PIXELS;
    case Format::RGB_565: return RGB_565_PIXELS;
    case Format::ARGB_1555: return ARGB_1555_PIXELS;
    case Format::ARGB_4444: return ARGB_4444_PIXELS;
    default: throw std::runtime_error("not a colour format of the driver's");
  }
}

Image screen_image() { return Image::of(screen_pixels()); }

}  // namespace tessu::host
