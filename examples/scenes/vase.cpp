// Three stages in one pass:  (glaze * lighting) * light through a window * 2 + reflection of the room.
// The mesh has coordinates for the glaze alone. The others are generated from its positions and its normals.
#include <cmath>

#include "examples/kit/lights.h"
#include "examples/kit/shapes.h"
#include "examples/kit/textures.h"
#include "examples/scenes.h"

namespace tessu::examples {
namespace {

enum Stage : uint32_t { GLAZE, SUNBEAM, REFLECTION };

// Down the inside of the neck at first, then over the lip and down the outside.
Vector3 vase(float u, float v) {
  const float depth = std::abs(v - 0.1f) / 0.9f;
  const float outline = 0.2f + 0.56f * std::exp(-std::pow((depth - 0.58f) / 0.3f, 2.0f)) +
                        0.2f * std::exp(-12 * depth) + 0.14f * smooth_step(0.9f, 1, depth);
  return revolved(u, outline - 0.05f * smooth_step(0.11f, 0.09f, v), 2.4f * (1 - depth));
}

Colour glaze(float u, float v) {
  const float petals = std::cos(TURN * 10 * u) + std::cos(TURN * 9 * v);
  const float from_belly = std::abs(v - 0.61f);
  const Colour lattice = host::mix(rgb(0x16389c), rgb(0xeae6dc), smooth_step(0.3f, 0.4f, std::abs(petals)));
  const Colour banded = host::mix(lattice, rgb(0xd8a032), smooth_step(0.165f, 0.17f, from_belly));
  return host::mix(banded, rgb(0x122a78), smooth_step(0.185f, 0.19f, from_belly));
}

Colour boards(float u, float v) {
  const float board = std::floor(24 * u);
  const Colour wood = host::mix(rgb(0x4a2a16), rgb(0xc08a50), noise(120 * u, 10 * v + 5 * board));
  return host::mix(rgb(0x24140a), wood, smooth_step(0, 0.08f, 24 * u - board));
}

// Six panes, in the middle of the square.
float window(float u, float v) {
  const float bars = std::fmin(std::abs(u - 0.5f), std::abs(std::abs(v - 0.5f) - 0.12f));
  const float outside = std::fmax(std::abs(u - 0.5f) - 0.26f, std::abs(v - 0.5f) - 0.36f);
  return smooth_step(0.005f, 0.025f, bars) * smooth_step(0.015f, -0.015f, outside);
}

Colour sunbeam(float u, float v) { return host::mix(rgb(0x30364a), rgb(0xb8a484), window(u, v)); }

Colour room(float u, float v) {
  const Colour walls = host::mix(rgb(0x000000), rgb(0x38281c), smooth_step(0.35f, 0, v));
  return host::mix(walls, rgb(0xb0b8c0), window(3 * u - 0.15f, 2.5f * v - 1.3f));
}

void generate(host::Context& context, Stage stage, CoordinateGeneration generation, StageOperation operation) {
  context.set(stage, StageState::COORDINATE_INDEX, generation);
  context.set(stage, StageState::ADDRESS_U, AddressMode::CLAMP);
  context.set(stage, StageState::ADDRESS_V, AddressMode::CLAMP);
  context.set_colour_rule(stage, {operation});
}

}  // namespace

void draw_vase(host::Context& context) {
  context.clear(0xff000000);
  context.set_transform(TransformKind::PROJECTION, perspective(0.62f, 1, 20));
  context.set_transform(TransformKind::VIEW, look_at({0, 3.7f, -4.4f}, {0, 1.05f, 0}));
  context.set(RenderState::LIGHTING, true);
  context.set(RenderState::AMBIENT, 0xff505050);
  context.set_light(0, lamp(rgb(0xffffff), {-2, 4, -3}, 6));
  context.set_material(matt(rgb(0xffffff)));

  // The window's light is projected from above and to the left of the eye.
  bind_pattern(context, SUNBEAM, 256, sunbeam);
  generate(context, SUNBEAM, CoordinateGeneration::POSITION, StageOperation::MODULATE_2X);
  context.set_transform(TransformKind::TEXTURE_1, translation(0, 0.2f, -5.3f) * rotation_y(-0.55f) * rotation_x(-0.3f) *
                                                      scaling(0.25f) * translation(0.5f, 0.5f, 0));
  context.set(SUNBEAM, StageState::TRANSFORM_FLAGS, 2);

  bind_pattern(context, GLAZE, 1024, boards);
  context.set_transform(TransformKind::WORLD, scaling(8, 1, 8) * rotation_y(0.5f) * translation(2, 0, 4.5f));
  context.draw(create_mesh(context, square, 32, 32));

  bind_pattern(context, GLAZE, 512, glaze);
  bind_pattern(context, REFLECTION, 256, room);
  generate(context, REFLECTION, CoordinateGeneration::REFLECTION, StageOperation::ADD);
  context.set_transform(TransformKind::WORLD, IDENTITY_MATRIX);
  context.draw(create_mesh(context, vase, 96, 120));
}

}  // namespace tessu::examples
