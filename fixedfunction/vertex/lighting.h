// Writes the lighting of a vertex, in eye space. With M the material and, for each light, L the unit vector towards it,
// H the unit vector halfway between that and the eye, and a its attenuation (1 for a directional light):
//
//   diffuse  = M.ambient ambient colour + sum of a (M.ambient light.ambient + M.diffuse light.diffuse max(N . L, 0))
//   specular = sum of a M.specular light.specular (N . H)^power,  where N . L >= 0 and N . H >= 0
//
// Each colour takes its alpha from the material's colour of the same name.
#pragma once

#include "fixedfunction/vertex/builder.h"

namespace tessu::fft {

struct VertexColours {
  Source diffuse;
  Source specular;
};

// The specular colour is zero unless it is enabled.
VertexColours emit_lighting(VertexBuilder& vertex);

}  // namespace tessu::fft
