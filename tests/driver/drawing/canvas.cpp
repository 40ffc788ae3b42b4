/*
 * Queues the commands that bring a driver context to a described state, then submits them and
 * reads the picture back. The constructor makes a texture for each stage and opens the scene, so
 * set_up can be called again and again on one canvas. Drawing comes between set_up and picture,
 * which is where errors of all the queued commands come to light.
 */
#include "tests/driver/drawing/canvas.h"

#include "tests/models/values/random.h"

namespace tessu::test {

using namespace host;

namespace {

Image random_texels(uint64_t seed) {
  constexpr int32_t TEXTURE_SIZE = 4;
  Random random(seed);
  return Image::painted(TEXTURE_SIZE, TEXTURE_SIZE, [&](int32_t, int32_t) { return random.bits(); });
}

}  // namespace

Canvas::Canvas(const Driver& driver) : Context(driver, {Format::ARGB_8888, Format::DEPTH_24_STENCIL_8, SIZE, SIZE}) {
  for (uint32_t stage = 0; stage < STAGE_COUNT; ++stage) {
    textures_[stage] = create_texture(texture_image(stage));
    set(stage, StageState::MAGNIFY_FILTER, Filter::LINEAR);
    set(stage, StageState::MINIFY_FILTER, Filter::LINEAR);
  }
  set(RenderState::CULL_MODE, CullMode::NONE);
  begin_scene();
}

const Image& Canvas::texture_image(uint32_t stage) {
  // Made on the first call and shared by all canvases. The seeds are fixed, so a test can work out
  // what a texture should give from the same texels.
  static const Image IMAGES[STAGE_COUNT] = {random_texels(0), random_texels(1), random_texels(2), random_texels(3)};
  return IMAGES[stage];
}

void Canvas::set_up(const StateDescription& description, const std::vector<Vertex>& vertices) {
  const StateCommands commands = commands_of(description);
  set_stream(create_vertices(description.vertex_format, encode_vertices(description.vertex_format, vertices)));
  for (const auto& command : commands.render_states) add(Command::CMD_SET_RENDER_STATE, command);
  for (const auto& command : commands.stage_states) add(Command::CMD_SET_TEXTURE_STAGE_STATE, command);
  for (const auto& transform : commands.transforms) add(Command::CMD_SET_TRANSFORM, transform);
  for (const auto& light : commands.lights) add(Command::CMD_SET_LIGHT, light.command, light.data);
  add(Command::CMD_SET_MATERIAL, commands.material);
  set_viewport(commands.viewport);
  for (uint32_t stage = 0; stage < STAGE_COUNT; ++stage) {
    // A stage without a texture is given null outright, or it would keep the one from an earlier
    // state.
    set_texture(stage, description.stages[stage].has_texture ? textures_[stage].handle : nullptr);
  }
}

Image Canvas::picture() {
  // A fatal assertion cannot be used in a function that returns a value, so after a failure the
  // image is still read.
  EXPECT_EQ(submit(), Result::OK) << take_debug_output();
  EXPECT_EQ(take_draw_faults(), "");
  return read_image(back_buffer());
}

Image Canvas::draw_triangle(const StateDescription& description, const std::vector<Vertex>& corners) {
  set_up(description, corners);
  clear(BACKGROUND);
  draw(PrimitiveType::TRIANGLE_LIST, 0, 1);
  return picture();
}

}  // namespace tessu::test
