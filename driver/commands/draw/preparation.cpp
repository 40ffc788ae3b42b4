#include "driver/commands/draw/preparation.h"

#include "driver/commands/draw/attributes.h"
#include "driver/state/matrix.h"
#include "driver/state/stage_usage.h"

namespace tessu {
namespace {

void combine_transforms(PipelineState& state) {
  if (!state.dirty.has_any({Dirty::WORLD, Dirty::VIEW, Dirty::PROJECTION})) return;
  state.combined = multiply_by_float_matrix(state.projection, multiply_matrices_mixed(state.view, state.world));
}

void bind_vertex_inputs(const RenderContext& context, const VertexInputs& inputs, int32_t base_vertex) {
  const AttributeList attributes =
      build_vertex_attributes(context.state, inputs, context.stream()->library_buffer(), base_vertex);
  pw_primitive_attachvbos(context.library(), attributes.count, attributes.records, attributes.slots);
}

Result load_samplers(const RenderContext& context) {
  uint32_t samplers[STAGE_COUNT];
  PwTexture* textures[STAGE_COUNT];
  uint32_t count = 0;
  for (uint32_t stage = 0; stage < STAGE_COUNT; ++stage) {
    if (const Texture* texture = context.texture(stage)) {
      samplers[count] = stage;
      textures[count++] = texture->library_texture();
    }
  }
  if (count == 0) return Result::OK;
  return pw_gpuprogram_loadsamplers(context.library(), count, samplers, textures) ? Result::E_FAIL : Result::OK;
}

}  // namespace

Result prepare_draw(RenderContext& context, int32_t base_vertex) {
  combine_transforms(context.state);
  analyse_stages(context.state);
  bind_vertex_inputs(context, VertexInputs{}, base_vertex);
  if (pw_gpuprogram_loadexecutable(context.library(), context.gpu_program(), true) != 0) return Result::E_FAIL;
  return load_samplers(context);
}

}  // namespace tessu
