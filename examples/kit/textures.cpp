/*
 * Turns colour formulas into mip-mapped textures, and supplies the noise that such formulas use.
 * Hashed values at whole coordinates are blended into hills, and hills of doubling frequency are
 * summed. No state is kept, so equal arguments give equal results.
 */
#include "examples/kit/textures.h"

#include <algorithm>
#include <cmath>

namespace tessu::examples {

using namespace host;

namespace {

float hills(float x, float y) {
  // Rounds down, not towards zero, so that x = -0.25 lies 0.75 into cell -1 and the hills join
  // across zero.
  const float left = std::floor(x), top = std::floor(y);
  const auto along_row = [&](int32_t row) {
    const auto column = static_cast<int32_t>(left);
    const float first = scatter(column, row);
    return first + (scatter(column + 1, row) - first) * smooth_step(0, 1, x - left);
  };
  const auto row = static_cast<int32_t>(top);
  const float upper = along_row(row);
  return upper + (along_row(row + 1) - upper) * smooth_step(0, 1, y - top);
}

}  // namespace

void bind_pattern(Context& context, uint32_t stage, int32_t size, const Pattern& pattern) {
  // Samples at texel centres: size 4 gives 0.125, 0.375, 0.625 and 0.875.
  const auto texel = [&](int32_t x, int32_t y) { return argb(pattern((x + 0.5f) / size, (y + 0.5f) / size)); };
  context.set_texture(stage,
                      context.create_texture(Image::painted(size, size, texel), Format::ARGB_8888, MipLevels::ALL));
  for (const StageState filter : {StageState::MAGNIFY_FILTER, StageState::MINIFY_FILTER, StageState::MIP_FILTER}) {
    context.set(stage, filter, Filter::LINEAR);
  }
}

float smooth_step(float from, float to, float x) {
  // The edges must differ. With from > to both differences change sign, so (0.5, 0, 0.125) gives t
  // = 0.75.
  const float t = std::clamp((x - from) / (to - from), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

float scatter(int32_t x, int32_t y) {
  constexpr uint32_t ODD_AND_IRREGULAR = 0x9e3779b1;
  uint32_t bits = x * ODD_AND_IRREGULAR + y;
  for (int round = 0; round < 3; ++round) bits = (bits ^ bits >> 15) * ODD_AND_IRREGULAR + 1;
  return static_cast<float>(bits >> 16) / UINT16_MAX;
}

float noise(float x, float y) {
  constexpr int OCTAVES = 6;
  float sum = 0;
  for (int octave = 0; octave < OCTAVES; ++octave) {
    const auto frequency = static_cast<float>(1 << octave);
    // The weights 1/2 to 1/64 add up to 63/64, which keeps the sum below 1.
    sum += hills(x * frequency, y * frequency) / (2 * frequency);
  }
  return sum;
}

}  // namespace tessu::examples
