// All that decides the code of a pixel program. States that would give the same code give the same key.
#pragma once

#include <cstdint>

#include "compiler/include/il/tokens.h"
#include "driver/state/pipeline_state.h"
#include "fixedfunction/common/fog.h"

namespace tessu::fft {

struct PixelProgramKey {
  using Divisors = il::LaneFields<0, 2, 2, il::Divisor>;

  bool is_active(int stage) const { return (active_stages >> stage & 1) != 0; }
  bool reads(int stage, ArgumentSource source) const {
    return is_active(stage) && stage_uses_argument(stages[stage], source);
  }
  // The lane of the stage's coordinates that the lanes before it are divided by, if any.
  il::Divisor divisor(int stage) const { return Divisors::get(divisors)[stage]; }

  uint8_t active_stages;
  uint8_t divisors;
  Fog fog;
  bool adds_specular;
  StageFormulas stages[STAGE_COUNT];
};
static_assert(sizeof(PixelProgramKey) == 36);

// The stages must have been analysed.
PixelProgramKey build_pixel_key(const PipelineState& state);

}  // namespace tessu::fft
