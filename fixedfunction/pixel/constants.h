// The constant registers of a pixel program: three for fog when there is any, then one for each stage's texture factor.
#pragma once

#include <cstdint>

#include "driver/state/pipeline_state.h"
#include "fixedfunction/common/constant_values.h"
#include "fixedfunction/pixel/key.h"

namespace tessu::fft {

struct PixelConstantLayout {
  static constexpr int FOG_NUMBERS = 0;  // (0, 1, 1 / ln 2, 0)
  static constexpr int FOG_COLOUR = 1;
  static constexpr int FOG_PARAMETERS = 2;  // (start, scale, offset, end)
  static constexpr int FOG_REGISTER_COUNT = 3;
  static constexpr int MAX_REGISTERS = FOG_REGISTER_COUNT + STAGE_COUNT;

  int factor(int stage) const { return (has_fog ? FOG_REGISTER_COUNT : 0) + stage; }
  bool is_used(int number) const { return (used_registers >> number & 1) != 0; }

  bool has_fog = false;
  uint8_t used_registers = 0;
  int register_count = 0;  // Up to the highest that is used.
};

using PixelConstants = ConstantValues<PixelConstantLayout::MAX_REGISTERS>;

PixelConstantLayout assign_pixel_constants(const PixelProgramKey& key);
PixelConstants compute_pixel_constants(const PixelConstantLayout& layout, const PipelineState& state);

}  // namespace tessu::fft
