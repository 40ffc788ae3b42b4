/*
 * Picks a draw's pixel program first and its vertex program second, because the vertex program is
 * selected against the linkage of the pixel program it feeds. The chosen pair then yields the
 * linker data, which is set on the GPU binding, and the two masks that go back to the caller.
 */
#include "fixedfunction/context_programs.h"

namespace tessu::fft {

Result ContextPrograms::init_programs(CompilerWrapper& compiler) {
  const Result result = pixel_manager_.init_pixel_manager(compiler);
  // The fixed linkage is asked for only once the pixel manager has been initialised; a failure
  // there leaves the vertex manager untouched.
  return failed(result) ? result : vertex_manager_.init_vertex_manager(compiler, pixel_manager_.fixed_linkage());
}

std::optional<BoundPrograms> ContextPrograms::bind_programs(const PipelineState& state, const GpuBinding& gpu) {
  const PixelProgramState* pixel = pixel_manager_.select_pixel_program(state, gpu);
  if (pixel == nullptr) return std::nullopt;
  const VertexProgramState* vertex = vertex_manager_.select_vertex_program(state, *pixel->linkage, gpu);
  if (vertex == nullptr) return std::nullopt;

  linker_data_ = linker_data_of(*vertex, vertex_manager_.choose_vertex_variant(*vertex), *pixel);
  set_linker_data(gpu, linker_data_);
  return BoundPrograms{vertex->inputs, shade_mode_mask(state, *pixel), wrap_mode_mask(state, *pixel)};
}

uint32_t shade_mode_mask(const PipelineState& state, const CompiledPixelProgram& program) {
  const bool is_flat = state.render_states.as<ShadeMode>(RenderState::SHADE_MODE) == ShadeMode::FLAT;
  return is_flat ? program.shade_mask : CompiledPixelProgram::ALL_INTERPOLATED;
}

uint32_t wrap_mode_mask(const PipelineState& state, const CompiledPixelProgram& program) {
  constexpr int WRAPPING_REGISTERS = 8;
  constexpr uint32_t ALL_LANES = (1 << il::LANE_COUNT) - 1;
  uint32_t mask = 0;
  for (uint32_t stage = 0; stage < STAGE_COUNT; ++stage) {
    const int input = program.coordinate_registers[stage];
    // A negative number names no register, and from register 8 on the shift would leave the 32-bit
    // mask.
    if (input < 0 || input >= WRAPPING_REGISTERS) continue;
    const uint32_t lanes = state.render_states[RenderState{number_of(RenderState::WRAP_0) + stage}] & ALL_LANES;
    // Lanes 0b0011 for input register 2 become 0x300. Stages that share a register have their bits
    // merged.
    mask |= lanes << (il::LANE_COUNT * input);
  }
  return mask;
}

}  // namespace tessu::fft
