/*
 * Turns texture coordinates and a level of detail into a colour. The level first picks the
 * magnifying or the minifying filter, then one or two mip levels; sample_level reads one or four
 * texels from each, passing every texel position through the address mode. Nothing is kept between
 * calls.
 */
#include "platform/host/paintwren/draw/sampler.h"

#include <algorithm>
#include <cmath>

namespace tessu::host::gpu {
namespace {

// Beyond this a float no longer tells texels apart.
constexpr float FARTHEST_TEXEL = 1 << 24;

// A position in texels, split into the texel at or before it and the distance from there.
struct TexelPosition {
  explicit TexelPosition(float position) {
    // Limited before the cast, which would be undefined for NaN or huge values. A position of
    // -0.25 becomes texel -1 with fraction 0.75.
    position = std::isnan(position) ? 0 : std::clamp(position, -FARTHEST_TEXEL, FARTHEST_TEXEL);
    texel = static_cast<int32_t>(std::floor(position));
    fraction = position - static_cast<float>(texel);
  }

  int32_t texel;
  float fraction;
};

int32_t modulo(int32_t texel, int32_t size) { return (texel % size + size) % size; }

int32_t address(int32_t texel, int32_t size, PwAddressMode mode) {
  if (mode == PwAddressMode::CLAMP) return std::clamp(texel, 0, size - 1);
  if (mode != PwAddressMode::MIRROR) return modulo(texel, size);
  // Every second copy runs backwards. With size 4, texel 4 gives 3, texel 5 gives 2, and texel -1
  // has place 7 and gives 0.
  const int32_t place = modulo(texel, 2 * size);
  return std::min(place, 2 * size - 1 - place);
}

Colour sample_level(const PwTexture& texture, uint32_t level, float u, float v, PwFilter filter) {
  const PixelView& view = texture.image.levels[level].view;
  // Linear filtering measures from texel centres: u = 0.5 on a width of 4 gives 1.5, an even mix
  // of texels 1 and 2.
  const float centre = filter == PwFilter::LINEAR ? 0.5F : 0;
  const TexelPosition x(u * static_cast<float>(view.width) - centre);
  const TexelPosition y(v * static_cast<float>(view.height) - centre);
  const auto texel = [&](int32_t right, int32_t down) {
    return view.read(address(x.texel + right, view.width, texture.sampling.address_u),
                     address(y.texel + down, view.height, texture.sampling.address_v));
  };
  if (filter != PwFilter::LINEAR) return texel(0, 0);
  return mix(mix(texel(0, 0), texel(1, 0), x.fraction), mix(texel(0, 1), texel(1, 1), x.fraction), y.fraction);
}

// Stops at the first gap, so a level loaded beyond a missing one is not used.
uint32_t last_level_in_use(const PwTexture& texture) {
  if (texture.sampling.mip_filter == PwFilter::BASE_LEVEL_ONLY) return 0;
  uint32_t last = 0;
  while (last + 1 < PwImage::MAX_LEVELS && texture.image.levels[last + 1].is_loaded()) ++last;
  return last;
}

}  // namespace

bool depends_on_level(const PwTexture& texture) {
  return texture.sampling.minify_filter != texture.sampling.magnify_filter || last_level_in_use(texture) > 0;
}

float level_of_detail(const PwTexture& texture, const Gradients& gradients) {
  const PixelView& view = texture.image.levels[0].view;
  const auto texels = [&](const Float4& step) {
    return std::hypot(step[X] * static_cast<float>(view.width), step[Y] * static_cast<float>(view.height));
  };
  // A step of 4 texels gives level 2. No step at all gives minus infinity, which sample_texture
  // treats as magnified.
  return std::log2(std::max(texels(gradients.along_x), texels(gradients.along_y)));
}

Colour sample_texture(const PwTexture& texture, float u, float v, float level) {
  const SamplingState& sampling = texture.sampling;
  // The bias comes before the test, so it can also change which filter applies.
  level += sampling.lod_bias;
  if (std::isnan(level) || level <= 0) return sample_level(texture, 0, u, v, sampling.magnify_filter);

  level = std::min(level, static_cast<float>(last_level_in_use(texture)));
  if (sampling.mip_filter != PwFilter::LINEAR) level = std::round(level);
  const auto finer = static_cast<uint32_t>(level);
  const float blend = level - static_cast<float>(finer);
  const Colour colour = sample_level(texture, finer, u, v, sampling.minify_filter);
  // blend is above 0 only when level lies below the last one in use, so finer + 1 is loaded.
  return blend == 0 ? colour : mix(colour, sample_level(texture, finer + 1, u, v, sampling.minify_filter), blend);
}

}  // namespace tessu::host::gpu
