// Takes a shaded pixel through the alpha, stencil and depth tests, and blends it into the target. Nothing is dithered.
#pragma once

#include "platform/host/paintwren/context.h"
#include "platform/host/paintwren/microcode/value.h"

namespace tessu::host::gpu {

constexpr Float4 lanes_of(const Colour& colour) { return {colour.red, colour.green, colour.blue, colour.alpha}; }
constexpr Colour colour_of(const Float4& lanes) { return {lanes[X], lanes[Y], lanes[Z], lanes[W]}; }

struct Fragment {
  int32_t x;
  int32_t y;
  float depth;
  Float4 colour;  // Red, green, blue and alpha, not yet clamped.
  PwFace face;
};

// The pixel must lie inside the context's targets.
void merge_fragment(const PwContext& context, const Fragment& fragment);

}  // namespace tessu::host::gpu
