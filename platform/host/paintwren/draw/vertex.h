// A vertex as the vertex program leaves it.
#pragma once

#include "platform/host/paintwren/microcode/value.h"

namespace tessu::host::gpu {

// As many as the wrap masks can describe.
constexpr int VARYING_COUNT = 16;

using Varyings = std::array<Float4, VARYING_COUNT>;

struct Vertex {
  // In clip space, or once projected: x and y in pixels, the depth, and 1/w.
  Float4 position{};
  // What the program does not export is 0.
  Varyings varyings{};
};

}  // namespace tessu::host::gpu
