/*
 * Packs the pixels of an image into rows of RGB bytes without padding, and writes them as a PNG
 * file.
 */
#include "examples/png.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <stdexcept>
#include <vector>

namespace tessu::examples {

void write_png(const std::string& path, const host::Image& image) {
  constexpr int CHANNELS = 3;
  std::vector<uint8_t> bytes;
  for (const uint32_t pixel : image.pixels) {
    // Red comes first: 0xff102030 becomes 0x10, 0x20, 0x30.
    for (const int shift : {16, 8, 0}) bytes.push_back(static_cast<uint8_t>(pixel >> shift));
  }
  if (!stbi_write_png(path.c_str(), image.width, image.height, CHANNELS, bytes.data(), image.width * CHANNELS)) {
    throw std::runtime_error("cannot write " + path);
  }
}

}  // namespace tessu::examples
