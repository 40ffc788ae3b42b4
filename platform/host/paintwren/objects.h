// What stands behind the render library's handles for surfaces, textures and buffers.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/host/system/pixels.h"
#include "platform/host/system/probe.h"
#include "platform/include/paintwren/resources.h"

namespace tessu {
namespace host {

// Rows are padded, as the processor's are, so that a client that takes the width for the pitch is found out.
struct SurfaceObject : PwSurface, Counted {
  std::vector<uint8_t> memory;
  PixelView view;  // A depth surface's has no colour channels: use load() and store() with the two below.
  Channel depth;
  uint32_t stencil_mask = 0;  // The low bits, when there are any.
};

inline SurfaceObject* object_of(PwSurface* surface) { return static_cast<SurfaceObject*>(surface); }

struct ImageLevel {
  bool is_loaded() const { return view.pixels != nullptr; }

  std::vector<uint8_t> memory;
  PixelView view;
};

struct SamplingState {
  PwFilter magnify_filter = PwFilter::POINT;
  PwFilter minify_filter = PwFilter::POINT;
  PwFilter mip_filter = PwFilter::BASE_LEVEL_ONLY;
  PwAddressMode address_u = PwAddressMode::WRAP;
  PwAddressMode address_v = PwAddressMode::WRAP;
  float lod_bias = 0;  // In levels.
};

}  // namespace host

struct PwImage {
  static constexpr uint32_t MAX_LEVELS = 12;

  host::ImageLevel levels[MAX_LEVELS];
};

struct PwTexture : host::Counted {
  PwImage image;
  host::SamplingState sampling;
};

struct PwVbo : host::Counted {
  std::vector<uint8_t> bytes;
  bool cache_valid = false;
};

}  // namespace tessu
