// Fog, worked out for each pixel, over a mip-mapped height field and a translucent lake.
#include <cmath>

#include "examples/kit/lights.h"
#include "examples/kit/shapes.h"
#include "examples/kit/textures.h"
#include "examples/scenes.h"

namespace tessu::examples {
namespace {

// Serves as both the foot of the sky and the fog, so that distant ground fades into the sky
// without an edge.
constexpr uint32_t HAZE = 0xffe6d8d0;
constexpr float REACH = 10;

// A winding valley whose floor is under water.
Vector3 terrain(float u, float v) {
  const Vector3 ground = square(u, v) * REACH;
  const float from_valley = std::abs(ground.x - 1.1f * std::sin(0.6f * ground.z + 1));
  // Scales the noise from 0.7 on the valley floor to 8.3 on the farthest slopes.
  const float relief = 0.7f + 3.6f * smooth_step(0.2f, 3.6f, from_valley) + 4 * smooth_step(2, REACH, ground.z);
  // On the floor, noise below 1 gives heights from -0.62 to about 0.07, mostly under the lake at y
  // = 0.
  return ground + UP * (relief * noise(0.45f * ground.x + 20, 0.45f * ground.z + 7) - 0.62f);
}

Colour ground_cover(float u, float v) {
  const float mottle = noise(90 * u, 90 * v);
  // Evaluates the same surface as the mesh, so that shore and snow follow its heights.
  const float height = terrain(u, v).y;
  const Colour forest = host::mix(rgb(0x17351c), rgb(0x6f9a3c), mottle);
  const Colour low = host::mix(rgb(0xc9b88a), forest, smooth_step(0.01f, 0.07f, height));
  // The mottle makes the snow line ragged: at 0.5, snow sets in between heights 1.6 and 1.8.
  const Colour high = host::mix(rgb(0x6e6258), rgb(0xffffff), smooth_step(2.1f, 2.3f, height + mottle));
  return host::mix(low, high, smooth_step(1.1f, 1.6f, height + mottle));
}

}  // namespace

void draw_landscape(host::Context& context) {
  // The sky has faded into the haze by the horizon.
  context.set_viewport({0, 0, SCREEN_WIDTH, SCREEN_HEIGHT * 2 / 5, 0, 1});
  draw_backdrop(context, 0xff6c9cd8, HAZE);
  context.set_viewport({0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, 0, 1});
  context.set_transform(TransformKind::PROJECTION, perspective(0.95f, 0.25f, 30));
  context.set_transform(TransformKind::VIEW, look_at({0.2f, 2.1f, -REACH}, {0, 0.3f, 0}));

  context.set(RenderState::FOG_ENABLE, true);
  context.set(RenderState::FOG_TABLE_MODE, FogMode::EXPONENTIAL_SQUARED);
  // What remains of a colour at distance d is exp(-(0.074 d)^2): about 58% at 10 and 11% at 20.
  context.set(RenderState::FOG_DENSITY, 0.074f);
  context.set(RenderState::FOG_COLOUR, HAZE);

  context.set(RenderState::LIGHTING, true);
  context.set(RenderState::AMBIENT, 0xff46506c);
  context.set_light(0, sunlight(rgb(0xffe6c0), {1, -0.7f, 0.1f}));
  context.set_material(matt(rgb(0xffffff)));
  bind_pattern(context, 0, 1024, ground_cover);
  context.draw(create_mesh(context, terrain, 220, 220));

  // The lake comes after the ground, which must already be in the target to show through. Without
  // a texture it takes its colour from the material alone.
  context.set_texture(0, nullptr);
  context.set_material(matt({0.12f, 0.42f, 0.62f, 0.7f}));
  context.set(RenderState::BLEND_ENABLE, true);
  context.set(RenderState::SOURCE_BLEND, Blend::SOURCE_ALPHA);
  context.set(RenderState::DESTINATION_BLEND, Blend::INVERSE_SOURCE_ALPHA);
  context.set_transform(TransformKind::WORLD, scaling(REACH, 1, REACH));
  context.draw(create_mesh(context, square, 1, 1));
}

}  // namespace tessu::examples
