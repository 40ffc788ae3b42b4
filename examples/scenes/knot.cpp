// Lighting: a texture, modulated by three coloured lamps, with their highlights added on top.
#include <cmath>

#include "examples/kit/lights.h"
#include "examples/kit/shapes.h"
#include "examples/kit/textures.h"
#include "examples/scenes.h"

namespace tessu::examples {
namespace {

Colour twisted_stripes(float u, float v) {
  // Whole multiples of u and v bring the wave back to its start at opposite edges, so repeated
  // copies of the texture join without a seam.
  const float wave = std::sin(TURN * (u + 2 * v));
  const Colour stripe = host::mix(rgb(0x0e8a96), rgb(0xf4ead5), smooth_step(0.35f, 0.45f, wave));
  // The edges are reversed: full gold within 0.12 of wave 0.4, none beyond 0.2. The band therefore
  // covers the change between the other two colours, at 0.35 to 0.45.
  return host::mix(stripe, rgb(0xe0952a), smooth_step(0.2f, 0.12f, std::abs(wave - 0.4f)));
}

}  // namespace

void draw_knot(host::Context& context) {
  draw_backdrop(context, 0xff0a0d1a, 0xff2c2540);
  context.set_transform(TransformKind::PROJECTION, perspective(0.7f, 1, 10));
  context.set_transform(TransformKind::VIEW, look_at({0, 0, -4.2f}, {0.1f, 0, 0}));
  context.set_transform(TransformKind::WORLD, rotation_z(0.2f) * rotation_y(0.4f) * rotation_x(0.25f));

  context.set(RenderState::LIGHTING, true);
  context.set(RenderState::SPECULAR_ENABLE, true);
  context.set(RenderState::AMBIENT, 0xff1c1c28);
  context.set_light(0, lamp(rgb(0xfff0d8), {-2.5f, 3, -3}, 10));
  context.set_light(1, lamp(rgb(0x4070ff), {3.5f, 0.5f, -1}, 7));
  context.set_light(2, lamp(rgb(0xff4060), {-1, -3.5f, -0.5f}, 5));
  context.set_material(glossy(rgb(0xffffff), 60));

  bind_pattern(context, 0, 128, twisted_stripes);
  // Repeats the stripes 18 times along u. A fraction here would break the pattern where u = 1
  // meets u = 0.
  context.set_transform(TransformKind::TEXTURE_0, scaling(18, 1, 1));
  context.set(0, StageState::TRANSFORM_FLAGS, 2);
  context.draw(create_mesh(context, trefoil, 360, 48));
}

}  // namespace tessu::examples
