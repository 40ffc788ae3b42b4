/*
 * Queues starting values for the render states, four texture stages, the transforms and the
 * material. The tables pair a state with a StateValue, and a loop turns each pair into a command.
 * Nothing is sent from here: the commands wait in the given buffer until its owner submits them,
 * and later commands can override them.
 */
#include "platform/host/runtime/default_states.h"

namespace tessu::host {
namespace {

constexpr uint32_t STAGES = 4;
constexpr uint32_t ALL_BITS = ~0u;

template <typename State>
struct Default {
  State state;
  // StateValue keeps a float's bits but an integer's value, so the kind of literal matters: 1.0f
  // becomes 0x3f800000 and 1 stays 1. A double does not compile, hence 0.0f in the tables.
  StateValue value;
};

void set_render_states(CommandBuffer& commands, bool has_depth_surface) {
  const Default<RenderState> defaults[] = {
      {RenderState::FILL_MODE, FillMode::SOLID},
      {RenderState::SHADE_MODE, ShadeMode::GOURAUD},
      {RenderState::CULL_MODE, CullMode::ANTICLOCKWISE},
      {RenderState::LAST_PIXEL, true},
      {RenderState::DITHER_ENABLE, false},
      {RenderState::CLIPPING, true},
      {RenderState::COLOUR_WRITE_ENABLE, WRITE_ALL_CHANNELS},

      {RenderState::DEPTH_ENABLE, has_depth_surface},
      {RenderState::DEPTH_WRITE_ENABLE, true},
      {RenderState::DEPTH_FUNCTION, CompareFunction::LESS_EQUAL},
      {RenderState::DEPTH_BIAS, 0.0f},
      {RenderState::SLOPE_SCALED_DEPTH_BIAS, 0.0f},

      {RenderState::ALPHA_TEST_ENABLE, false},
      {RenderState::ALPHA_REFERENCE, 0},
      {RenderState::ALPHA_FUNCTION, CompareFunction::ALWAYS},

      {RenderState::STENCIL_ENABLE, false},
      {RenderState::STENCIL_FAIL, StencilOperation::KEEP},
      {RenderState::STENCIL_DEPTH_FAIL, StencilOperation::KEEP},
      {RenderState::STENCIL_PASS, StencilOperation::KEEP},
      {RenderState::STENCIL_FUNCTION, CompareFunction::ALWAYS},
      {RenderState::STENCIL_REFERENCE, 0},
      {RenderState::STENCIL_MASK, ALL_BITS},
      {RenderState::STENCIL_WRITE_MASK, ALL_BITS},

      {RenderState::BLEND_ENABLE, false},
      {RenderState::SOURCE_BLEND, Blend::ONE},
      {RenderState::DESTINATION_BLEND, Blend::ZERO},
      {RenderState::BLEND_OPERATION, BlendOperation::ADD},

      {RenderState::FOG_ENABLE, false},
      {RenderState::FOG_COLOUR, 0},
      {RenderState::FOG_TABLE_MODE, FogMode::NONE},
      {RenderState::FOG_VERTEX_MODE, FogMode::NONE},
      {RenderState::FOG_START, 0.0f},
      {RenderState::FOG_END, 1.0f},
      {RenderState::FOG_DENSITY, 1.0f},
      {RenderState::RANGE_FOG_ENABLE, false},

      {RenderState::TEXTURE_FACTOR, ALL_BITS},
      {RenderState::TEXTURE_PERSPECTIVE, true},
      {RenderState::WRAP_0, 0},
      {RenderState::WRAP_1, 0},
      {RenderState::WRAP_2, 0},
      {RenderState::WRAP_3, 0},

      {RenderState::LIGHTING, true},
      {RenderState::SPECULAR_ENABLE, false},
      {RenderState::AMBIENT, 0},
      {RenderState::LOCAL_VIEWER, true},
      {RenderState::NORMALISE_NORMALS, false},
      {RenderState::COLOUR_VERTEX, true},
      {RenderState::DIFFUSE_MATERIAL_SOURCE, MaterialSource::VERTEX_DIFFUSE},
      {RenderState::SPECULAR_MATERIAL_SOURCE, MaterialSource::VERTEX_SPECULAR},
      {RenderState::AMBIENT_MATERIAL_SOURCE, MaterialSource::MATERIAL},
  };
  // Stops the build when RENDER_STATE_COUNT grows without a new default. It compares counts only,
  // so a state listed twice in place of another would pass.
  static_assert(sizeof defaults / sizeof *defaults == RENDER_STATE_COUNT);
  for (const auto& [state, value] : defaults) commands.set(state, value);
}

void set_stage_states(CommandBuffer& commands, uint32_t stage) {
  // The coordinate index is the stage's own number, so stage 2 starts with index 2.
  const Default<StageState> defaults[] = {
      {StageState::COORDINATE_INDEX, stage},
      {StageState::TRANSFORM_FLAGS, 0},
      {StageState::ADDRESS_U, AddressMode::WRAP},
      {StageState::ADDRESS_V, AddressMode::WRAP},
      {StageState::ADDRESS_W, AddressMode::WRAP},
      {StageState::MAGNIFY_FILTER, Filter::POINT},
      {StageState::MINIFY_FILTER, Filter::POINT},
      {StageState::MIP_FILTER, Filter::NONE},
      {StageState::LOD_BIAS, 0.0f},
      {StageState::MAX_ANISOTROPY, 1},
  };
  commands.set_texture(stage, nullptr);
  // Only the operation is given, so the arguments keep StageRule's defaults: TEXTURE, CURRENT and
  // CURRENT. Stage 0 thus modulates the texture with the current colour, and the later stages are
  // disabled.
  commands.set_colour_rule(stage, {stage == 0 ? StageOperation::MODULATE : StageOperation::DISABLE});
  // The first argument is TEXTURE, so stage 0 takes its alpha from the texture alone.
  commands.set_alpha_rule(stage, {stage == 0 ? StageOperation::SELECT_ARGUMENT_1 : StageOperation::DISABLE});
  for (const auto& [state, value] : defaults) commands.set(stage, state, value);
}

}  // namespace

void set_default_states(CommandBuffer& commands, bool has_depth_surface) {
  set_render_states(commands, has_depth_surface);
  for (uint32_t stage = 0; stage < STAGES; ++stage) set_stage_states(commands, stage);
  // Relies on the kinds being numbered without gaps from 0 to TEXTURE_3, which is included.
  for (uint32_t kind = 0; kind <= static_cast<uint32_t>(TransformKind::TEXTURE_3); ++kind) {
    commands.set_transform(TransformKind{kind}, IDENTITY_MATRIX);
  }
  // Only the first colour is given; the members after it are left at their initial values.
  commands.set_material({{1, 1, 1, 1}});
}

}  // namespace tessu::host
