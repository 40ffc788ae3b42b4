// No draws at all: everything here is a clear, a fill, a copy or a stretch.
#include <cmath>

#include "examples/scenes.h"

namespace tessu::examples {

using namespace host;

namespace {

constexpr int32_t MARGIN = 8;
constexpr int32_t TILE = 50;

// Four columns start at 8, 66, 124 and 182. The last ends at 232, which leaves the same margin in
// a frame 240 wide.
Rect tile(int32_t column, int32_t top) {
  const int32_t left = MARGIN + column * (TILE + MARGIN);
  return {left, top, left + TILE, top + TILE};
}

Image sunset(int32_t size) {
  return Image::painted(size, size, [=](int32_t x, int32_t y) {
    const float u = (x + 0.5f) / size, v = (y + 0.5f) / size;
    const Colour sky = mix({0.1f, 0.2f, 0.6f, 1}, {1, 0.45f, 0.2f, 1}, v);
    // The sun has a hard edge, a quarter of the picture in radius and a little below the middle.
    return argb(std::hypot(u - 0.5f, v - 0.6f) < 0.25f ? Colour{1, 0.9f, 0.5f, 1} : sky);
  });
}

}  // namespace

void draw_test_card(Context& context) {
  const Resource& screen = context.back_buffer();
  context.clear(0xff181c24);

  int32_t left = MARGIN;
  // Seven bars of 32 starting at 8 also end at 232.
  for (const uint32_t bar : {0xffffffff, 0xffffff00, 0xff00ffff, 0xff00ff00, 0xffff00ff, 0xffff0000, 0xff0000ff}) {
    context.fill(screen, {left, MARGIN, left + 32, 80}, bar);
    left += 32;
  }

  // The fewer bits a format has, the wider the bands in the sky.
  int32_t column = 0;
  for (const Format format : {Format::ARGB_8888, Format::RGB_565, Format::ARGB_1555, Format::ARGB_4444}) {
    const Resource picture = context.create_surface(TILE, TILE, format);
    context.write_image(picture, sunset(TILE));
    // Source and destination are both 50 by 50, so this stretch only converts the format.
    context.stretch(picture, picture.bounds(), screen, tile(column++, 88));
  }

  const Resource thumbnail = context.create_surface(12, 12, Format::ARGB_8888);
  context.write_image(thumbnail, sunset(12));
  // Enlarges 12 pixels to 108, nine times, so that the two filters can be compared side by side.
  context.stretch(thumbnail, thumbnail.bounds(), screen, {8, 146, 116, 254}, Filter::POINT);
  context.stretch(thumbnail, thumbnail.bounds(), screen, {124, 146, 232, 254}, Filter::LINEAR);

  for (column = 0; column < 4; ++column) {
    const Rect place = tile(column, 262);
    // Needs the bars and pictures in place. Rows 55 to 105 take in the foot of the bars, the gap
    // and the top of the pictures. The copies start at row 262, so source and destination never
    // overlap within the one surface.
    context.copy(screen, tile(column, 55), screen, place.left, place.top);
  }
}

}  // namespace tessu::examples
