/*
 * Builds complete state descriptions by layering: a base with matrices, then a vertex format, then
 * lights, textures and fog. The helpers change the description they are given, and the texture
 * helper extends its vertex format, so the base format has to be assigned first. The largest state
 * starts from the lit one and adds to it, so a change to the lit state reaches both.
 */
#include "tests/models/fixedfunction/typical_states.h"

namespace tessu::test {
namespace {

// Vectors are rows, so the last row is the translation. The other rows shear and stretch, which
// leaves transformed normals off unit length. The origin goes to (0.5, -0.25, 1), and VIEW takes
// that to (-1, -1.25, 3.5), within the depth range of the perspective projection.
constexpr Matrix WORLD = {{{1, 0.25f, 0, 0}, {0, 1, 0, 0}, {0, 0.5f, 2, 0}, {0.5f, -0.25f, 1, 1}}};
constexpr Matrix VIEW = {{{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {0, -1, 3, 1}}};
// With z = 0 and w = 1, coordinates (1, 1) become (0.5, 1.25).
constexpr Matrix SCROLLED_COORDINATES = {
    {{0.5f, 0.25f, 0, 0}, {-0.25f, 0.5f, 0, 0}, {0.125f, 0, 1, 0}, {0.25f, 0.5f, 0, 1}}};

StateDescription scene() {
  StateDescription state;
  state.world = WORLD;
  state.view = VIEW;
  state.projection = PERSPECTIVE_PROJECTION;
  return state;
}

// Adds one set of two coordinates for each stage, after any the format already has.
void add_textures(StateDescription& state, uint32_t count) {
  for (uint32_t index = 0; index < count; ++index) {
    TextureStage& stage = state.stages[index];
    stage.colour.operation = index == 0 ? StageOperation::MODULATE : StageOperation::MODULATE_2X;
    stage.alpha.operation = StageOperation::MODULATE;
    stage.has_texture = true;
    state.vertex_format = state.vertex_format.with_set(2);
  }
}

// The kind names the render state that receives the mode, and so chooses between vertex and table
// fog. With exponential fog, the density of 0.125 leaves a factor of exp(-1), about 0.37, at
// distance 8.
void add_fog(StateDescription& state, RenderState kind, FogMode mode) {
  state.render_states.set(RenderState::FOG_ENABLE, true);
  state.render_states.set(kind, mode);
  state.render_states.set(RenderState::FOG_DENSITY, 0.125f);
  state.render_states.set(RenderState::FOG_COLOUR, 0xff8090a0);
}

}  // namespace

StateDescription sprite_state() {
  StateDescription state;
  state.vertex_format = VertexFormat(PositionKind::TRANSFORMED_FLOAT).with_diffuse();
  add_textures(state, 1);
  return state;
}

// The count must not exceed LIGHT_COUNT, as it indexes the array of lights directly.
StateDescription point_lights_state(uint32_t lights) {
  StateDescription state = scene();
  state.vertex_format = VertexFormat(PositionKind::FLOAT).with_normal();
  for (const RenderState option : {RenderState::LIGHTING, RenderState::SPECULAR_ENABLE, RenderState::LOCAL_VIEWER,
                                   RenderState::NORMALISE_NORMALS}) {
    state.render_states.set(option, true);
  }
  state.render_states.set(RenderState::AMBIENT, 0xff202020);
  state.material = {{0.75f, 0.5f, 0.25f, 1}, {0.5f, 0.5f, 0.5f, 1}, {1, 1, 0.75f, 1}, 8};
  // Each light differs in colour, position and range: light 0 has a range of 16, light 7 one of 9.
  for (uint32_t index = 0; index < lights; ++index) {
    const auto step = static_cast<float>(index);
    state.lights[index] = {LightType::POINT,
                           {0.5f, step / 16, 0.25f, 1},
                           {0.25f, 0.25f, step / 16, 1},
                           {0.03125f, 0.03125f, 0.0625f, 1},
                           {step / 2 - 5, 3 - step / 2, step - 4},
                           {0, 0, 1},
                           16 - step,
                           {1, 0.125f, 0.015625f}};
    state.enabled_lights |= 1u << index;
  }
  return state;
}

StateDescription four_textures_state() {
  StateDescription state = scene();
  state.vertex_format = VertexFormat(PositionKind::FLOAT).with_diffuse();
  add_textures(state, STAGE_COUNT);
  add_fog(state, RenderState::FOG_TABLE_MODE, FogMode::EXPONENTIAL);
  return state;
}

StateDescription largest_state() {
  StateDescription state = point_lights_state(LIGHT_COUNT);
  add_textures(state, STAGE_COUNT);
  add_fog(state, RenderState::FOG_VERTEX_MODE, FogMode::EXPONENTIAL);
  // Range fog affects vertex fog only, hence the vertex mode above.
  state.render_states.set(RenderState::RANGE_FOG_ENABLE, true);
  // Stage 0 keeps its generation, so the stages differ in where their coordinates come from.
  state.stages[1].generation = CoordinateGeneration::NORMAL;
  state.stages[2].generation = CoordinateGeneration::POSITION;
  state.stages[3].generation = CoordinateGeneration::REFLECTION;
  for (TextureStage& stage : state.stages) {
    stage.transform = SCROLLED_COORDINATES;
    stage.transform_count = 2;
  }
  return state;
}

std::vector<NamedState> typical_states() {
  return {{"sprite", sprite_state()},
          {"one_light", point_lights_state(1)},
          {"eight_lights", point_lights_state(LIGHT_COUNT)},
          {"four_textures", four_textures_state()},
          {"largest", largest_state()}};
}

}  // namespace tessu::test
