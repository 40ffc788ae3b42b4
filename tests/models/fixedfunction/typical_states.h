// States that applications use, by name: for the sizes of programs, for benchmarks, and as starting points of tests.
#pragma once

#include <vector>

#include "tests/models/fixedfunction/state_description.h"

namespace tessu::test {

// A right angle of view, from z = 1 to z = 9.
constexpr Matrix PERSPECTIVE_PROJECTION = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1.125f, 1}, {0, 0, -1.125f, 0}}};

// A box of 8 units a side, from z = 0.
constexpr Matrix PARALLEL_PROJECTION = {{{0.25f, 0, 0, 0}, {0, 0.25f, 0, 0}, {0, 0, 0.125f, 0}, {0, 0, 0, 1}}};

// Pre-transformed vertices whose colour modulates one texture.
StateDescription sprite_state();

// With specular highlights, a local viewer and normalised normals.
StateDescription point_lights_state(uint32_t lights);

// Unlit: four modulated textures under exponential table fog.
StateDescription four_textures_state();

// Eight point lights as above, range fog, and four stages with generated and transformed coordinates.
StateDescription largest_state();

struct NamedState {
  const char* name;  // An identifier.
  StateDescription description;
};

std::vector<NamedState> typical_states();

}  // namespace tessu::test
