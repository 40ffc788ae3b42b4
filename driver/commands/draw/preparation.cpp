/*
 * Brings matrices, programs, vertex attributes and samplers in line with the current state, in an
 * order that matters: the programs are chosen after the combined matrix and the stage analysis
 * have been brought up to date, and the vertex attributes follow from the inputs of the programs
 * just bound. A failure on the way returns at once and undoes nothing.
 */
#include "driver/commands/draw/preparation.h"

#include "driver/commands/draw/attributes.h"
#include "driver/commands/states/stage_state.h"
#include "driver/state/matrix.h"
#include "driver/state/stage_usage.h"

namespace tessu {
namespace {

void combine_transforms(PipelineState& state) {
  // The product is worked out anew only when one of its three factors is flagged. The flags are
  // read here but not cleared.
  if (!state.dirty.has_any({Dirty::WORLD, Dirty::VIEW, Dirty::PROJECTION})) return;
  state.combined = multiply_by_float_matrix(state.projection, multiply_matrices_mixed(state.view, state.world));
}

void load_interpolation_masks(PwContext* library, const fft::BoundPrograms& programs) {
  pw_shade_mode_mask(library, programs.shade_mode_mask);
  // Coordinates wrap only in the first eight registers.
  pw_wrap_mode_mask(library, 0, programs.wrap_mode_mask);
  pw_wrap_mode_mask(library, 1, 0);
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
      const TextureStage& record = context.state.stages[stage];
      if (record.usage.reads_texture) reclaim_texture(record, *texture);
      // Stages without a texture leave no gap in the arrays: textures on stages 0 and 2 give the
      // samplers {0, 2} and a count of 2.
      samplers[count] = stage;
      textures[count++] = texture->library_texture();
    }
  }
  if (count == 0) return Result::OK;
  // The library answers with non-zero on failure.
  return pw_gpuprogram_loadsamplers(context.library(), count, samplers, textures) ? Result::E_FAIL : Result::OK;
}

}  // namespace

Result prepare_draw(RenderContext& context, int32_t base_vertex) {
  combine_transforms(context.state);
  analyse_stages(context.state);
  const auto programs = context.programs.bind_programs(context.state, {context.library(), context.gpu_program()});
  if (!programs) return Result::E_FAIL;

  load_interpolation_masks(context.library(), *programs);
  bind_vertex_inputs(context, programs->inputs, base_vertex);
  if (pw_gpuprogram_loadexecutable(context.library(), context.gpu_program(), true) != 0) return Result::E_FAIL;
  return load_samplers(context);
}

}  // namespace tessu
