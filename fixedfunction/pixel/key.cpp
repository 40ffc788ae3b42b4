#include "fixedfunction/pixel/key.h"

namespace tessu::fft {
namespace {

// Only projected coordinates are divided: by the last that the count takes in, or by w when it takes in one alone.
il::Divisor divisor_of(const TextureStage& stage) {
  if (!stage.projected) return il::Divisor::NONE;
  if (stage.transform_count == 2) return il::Divisor::Y;
  if (stage.transform_count == 3) return il::Divisor::Z;
  return il::Divisor::W;
}

}  // namespace

PixelProgramKey build_pixel_key(const PipelineState& state) {
  PixelProgramKey key{};
  key.adds_specular = state.render_states.is_on(RenderState::SPECULAR_ENABLE);

  // How a vertex came by its fog factor is nothing to the pixel program.
  const Fog fog = fog_of(state);
  key.fog = fog.kind == FogKind::TABLE ? fog : Fog{fog.kind};

  PixelProgramKey::Divisors::Lanes divisors = {};
  for (uint32_t index = 0; index < STAGE_COUNT; ++index) {
    const TextureStage& stage = state.stages[index];
    if (!stage.usage.active) continue;
    key.active_stages |= 1 << index;
    key.stages[index] = stage.usage.formulas;
    if (stage.usage.reads_texture) divisors[index] = divisor_of(stage);
  }
  key.divisors = PixelProgramKey::Divisors::encode(divisors);
  return key;
}

}  // namespace tessu::fft
