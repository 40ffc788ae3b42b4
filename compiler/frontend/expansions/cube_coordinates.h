// The sampler takes a cube map as six flat faces, so a direction must first become a face and a point on it:
//
//   (s, t) = (the two minor components) / |2 * major component| + 1.5
#pragma once

#include "compiler/core/registers/code_builder.h"

namespace tessu::compiler {

// Rewrites x, y and z of the coordinate register into (s, t, face). Where the option for it is on, x and y of each
// gradient register become the gradient of (s, t).
void expand_cube_coordinates(CodeBuilder& code, const IrOperand& coordinate, Sources gradients = {});

}  // namespace tessu::compiler
