// The shapes of a sampled resource, and the lanes of a coordinate that each one reads.
#pragma once

#include "compiler/core/operands/channels.h"

namespace tessu::compiler {

// The values count up from 0 and serve as indices into TEXTURE_DIMENSIONS, so a new shape needs
// its row at the same place there.
enum class TextureDimension : uint8_t {
  UNKNOWN,
  TEXTURE_1D,
  TEXTURE_2D,
  TEXTURE_3D,
  CUBEMAP,
  MULTISAMPLED_2D,
  FOUR_COORDINATES,
  BUFFER,
  ARRAY_1D,
  ARRAY_2D,
  TEXTURE_2D_PLUS_W,
  CUBEMAP_PLUS_W,
  CUBEMAP_ARRAY,
};

struct TextureDimensionInfo {
  const char* name;
  Lanes coordinates;
};

// UNKNOWN has a row too and reads xyz, as a 3D texture does.
inline constexpr TextureDimensionInfo TEXTURE_DIMENSIONS[] = {
    {"unknown", Lanes("xyz")},      {"1d", Lanes("x")},          {"2d", Lanes("xy")},
    {"3d", Lanes("xyz")},           {"cubemap", Lanes("xyz")},   {"2dmsaa", Lanes("xy")},
    {"4c", Lanes("xyzw")},          {"buffer", Lanes("x")},      {"1darray", Lanes("xz")},
    {"2darray", Lanes("xyz")},      {"2d_plus_w", Lanes("xyw")}, {"cubemap_plus_w", Lanes("xyzw")},
    {"cubemaparray", Lanes("xyz")},
};

// ARRAY_1D is 8, and row 8 gives x and z: y is left out. There is no range check, so the dimension
// must be one of the enumerators.
constexpr Lanes coordinate_lanes(TextureDimension dimension) {
  return TEXTURE_DIMENSIONS[static_cast<int>(dimension)].coordinates;
}

}  // namespace tessu::compiler
