// Pixels in memory, described by one mask for each channel. The screen, the render library and the runtime all convert
// through this, and share no code with the driver's own conversions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/include/d3dm/types.h"

namespace tessu::host {

// Some neighbouring bits of a word that count from 0.0 to 1.0.
class Channel {
 public:
  // The mask's bits must be adjacent, as one shift describes them: 0x7e0 gives shift 5 and largest
  // 63. A mask of 0 marks an absent channel, and is kept from __builtin_ctz, which is undefined
  // for 0.
  constexpr Channel(uint32_t mask = 0) : mask_(mask), shift_(mask ? __builtin_ctz(mask) : 0) {}

  constexpr uint32_t mask() const { return mask_; }
  constexpr uint32_t largest() const { return mask_ >> shift_; }

  constexpr float unpack(uint32_t word, float when_absent = 0) const {
    // An absent channel skips the division, as its largest value is 0.
    return mask_ ? static_cast<float>((word & mask_) >> shift_) / static_cast<float>(largest()) : when_absent;
  }

  // Clamps, then rounds to nearest. NaN gives 0.
  constexpr uint32_t pack(float value) const {
    // Values from 1 up, infinity among them, stop here, so the cast below does not meet them.
    if (value >= 1) return mask_;
    // Counts half steps, so that adding one and halving rounds: 0.5 in five bits gives 2 * 0.5 *
    // 31 = 31, and (31 + 1) / 2 is 16.
    const uint32_t halves = value > 0 ? static_cast<uint32_t>(2 * value * static_cast<float>(largest())) : 0;
    return (halves + 1) / 2 << shift_;
  }

 private:
  uint32_t mask_;
  int shift_;
};

struct PixelLayout {
  constexpr Colour unpack(uint32_t word) const {
    // Without an alpha mask a pixel reads as opaque.
    return {red.unpack(word), green.unpack(word), blue.unpack(word), alpha.unpack(word, 1)};
  }
  constexpr uint32_t pack(const Colour& colour) const {
    return red.pack(colour.red) | green.pack(colour.green) | blue.pack(colour.blue) | alpha.pack(colour.alpha);
  }

  int32_t bytes = 0;
  Channel red, green, blue, alpha;
};

constexpr PixelLayout ARGB_8888_PIXELS = {4, 0xff0000, 0xff00, 0xff, 0xff000000};
constexpr PixelLayout XRGB_8888_PIXELS = {4, 0xff0000, 0xff00, 0xff, 0};
constexpr PixelLayout RGB_565_PIXELS = {2, 0xf800, 0x7e0, 0x1f, 0};
constexpr PixelLayout ARGB_1555_PIXELS = {2, 0x7c00, 0x3e0, 0x1f, 0x8000};
constexpr PixelLayout ARGB_4444_PIXELS = {2, 0xf00, 0xf0, 0xf, 0xf000};

// a + (b - a) * weight
constexpr Colour mix(const Colour& a, const Colour& b, float weight) {
  return {a.red + (b.red - a.red) * weight, a.green + (b.green - a.green) * weight, a.blue + (b.blue - a.blue) * weight,
          a.alpha + (b.alpha - a.alpha) * weight};
}

// A rectangle of pixels that somebody else owns.
struct PixelView {
  bool contains(int32_t x, int32_t y) const { return x >= 0 && x < width && y >= 0 && y < height; }
  // The pitch is in bytes and may be negative: pixels then points at the top row, and later rows
  // lie before it in memory. Nothing is checked here, so callers keep x and y within contains().
  uint8_t* address(int32_t x, int32_t y) const { return pixels + ptrdiff_t{y} * pitch + x * layout.bytes; }

  uint32_t load(int32_t x, int32_t y) const {
    return layout.bytes == 4 ? load_as<uint32_t>(x, y) : load_as<uint16_t>(x, y);
  }
  void store(int32_t x, int32_t y, uint32_t word) const {
    layout.bytes == 4 ? store_as<uint32_t>(x, y, word) : store_as<uint16_t>(x, y, word);
  }
  void store_masked(int32_t x, int32_t y, uint32_t word, uint32_t mask) const {
    // Bits outside the mask keep what memory held, so 0xff000000 changes only the alpha of an ARGB
    // 8888 pixel.
    store(x, y, (load(x, y) & ~mask) | (word & mask));
  }

  Colour read(int32_t x, int32_t y) const { return layout.unpack(load(x, y)); }
  void write(int32_t x, int32_t y, const Colour& colour) const { store(x, y, layout.pack(colour)); }

  uint8_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t pitch = 0;
  PixelLayout layout;

 private:
  template <typename Word>
  Word load_as(int32_t x, int32_t y) const {
    Word word;
    // Copying bytes works at addresses that are not aligned for Word, and breaks no aliasing rule.
    std::memcpy(&word, address(x, y), sizeof word);
    return word;
  }
  template <typename Word>
  void store_as(int32_t x, int32_t y, Word word) const {
    std::memcpy(address(x, y), &word, sizeof word);
  }
};

}  // namespace tessu::host
