/*
 * Keeps each texture's sampling settings and a copy of its pixels for the texture calls. Pixels go
 * in through the PwImage inside a texture: pw_texture_get2dimage gives it out, and
 * pw_texture_loadimage fills one mip level of it. That pointer is good only until pw_texture_free,
 * which also takes the texture out of the live contexts.
 */
#include <algorithm>
#include <iterator>

#include "platform/host/paintwren/context.h"

namespace tessu {

using namespace host;

namespace {

PixelLayout layout_of(PwTextureFormat format) {
  switch (format) {
    case PwTextureFormat::RGB_565: return RGB_565_PIXELS;
    case PwTextureFormat::ARGB_4444: return ARGB_4444_PIXELS;
    case PwTextureFormat::ARGB_1555: return ARGB_1555_PIXELS;
    case PwTextureFormat::ARGB_8888: return ARGB_8888_PIXELS;
  }
  // Has no bytes per pixel, which pw_texture_loadimage refuses.
  return {};
}

float decode_lod_bias(uint32_t code) {
  constexpr int32_t SIGN = 1 << (PW_LOD_BIAS_BITS - 1);
  // Flipping the sign bit and then subtracting it extends the sign. In a 4-bit field, for
  // instance, SIGN is 8 and code 15 gives (15 ^ 8) - 8 = -1 step.
  return static_cast<float>((static_cast<int32_t>(code) ^ SIGN) - SIGN) / PW_LOD_BIAS_STEPS_PER_LEVEL;
}

}  // namespace

PwTexture* pw_texture_alloc(PwTextureType type, uint32_t flags) {
  return admit_call(__func__, type, flags) ? new PwTexture : nullptr;
}

void pw_texture_free(PwContext*, PwTexture* texture) {
  admit_call(__func__);
  for (PwContext* context : live_contexts()) {
    auto& samplers = context->bindings.samplers;
    // A sampler slot still pointing at the texture would dangle after the delete.
    std::replace(std::begin(samplers), std::end(samplers), texture, static_cast<PwTexture*>(nullptr));
  }
  delete texture;
}

void pw_texture_setstate(PwTexture* texture, PwTextureState state, uint32_t value) {
  admit_call(__func__, state, value);
  SamplingState& sampling = texture->sampling;
  switch (state) {
    case PwTextureState::MAGNIFY_FILTER: sampling.magnify_filter = PwFilter{value}; break;
    case PwTextureState::MINIFY_FILTER: sampling.minify_filter = PwFilter{value}; break;
    case PwTextureState::MIP_FILTER: sampling.mip_filter = PwFilter{value}; break;
    case PwTextureState::ADDRESS_U: sampling.address_u = PwAddressMode{value}; break;
    case PwTextureState::ADDRESS_V: sampling.address_v = PwAddressMode{value}; break;
    case PwTextureState::LOD_BIAS: sampling.lod_bias = decode_lod_bias(value); break;
    default: break;  // Textures here are flat, and filtered without anisotropy.
  }
}

PwImage* pw_texture_get2dimage(PwTexture* texture) { return &texture->image; }

int pw_texture_loadimage(PwContext*, PwTexture*, PwImage* image, uint32_t level, PwTextureFormat format, int32_t width,
                         int32_t height, int32_t depth, int32_t pitch, const void* pixels) {
  const PixelLayout layout = layout_of(format);
  if (!admit_call(__func__, level, format, width, height, depth, pitch)) return -1;
  if (level >= PwImage::MAX_LEVELS || layout.bytes == 0 || width <= 0 || height <= 0 || depth != 1) return -1;

  ImageLevel& loaded = image->levels[level];
  const auto* bytes = static_cast<const uint8_t*>(pixels);
  // The last row needs only its pixels, not the full pitch: 2 by 3 pixels of 2 bytes at a pitch of
  // 8 take 2 * 8 + 4 = 20 bytes.
  loaded.memory.assign(bytes, bytes + (height - 1) * pitch + width * layout.bytes);
  // Set after the copy, since assign can move the memory that the view points into.
  loaded.view = {loaded.memory.data(), width, height, pitch, layout};
  return 0;
}

}  // namespace tessu
