/*
 * Decides from the key which constant registers a pixel program uses, and later fills just those
 * from the state of a draw. Both steps go through the same layout, so the numbers written into the
 * program match the values supplied.
 */
#include "fixedfunction/pixel/constants.h"

#include "driver/state/colour.h"

namespace tessu::fft {

PixelConstantLayout assign_pixel_constants(const PixelProgramKey& key) {
  PixelConstantLayout layout;
  const auto use = [&](int number) {
    layout.used_registers |= 1 << number;
    // Numbers arrive in rising order, so the last one sets the count.
    layout.register_count = number + 1;
  };
  // Must come before any call of factor, which shifts by the fog registers.
  layout.has_fog = key.fog.kind != FogKind::NONE;
  for (int number = 0; number < layout.factor(0); ++number) use(number);
  for (uint32_t stage = 0; stage < STAGE_COUNT; ++stage) {
    // With fog and a factor read in stage 1 only, registers 0, 1, 2 and 4 are used: the mask is
    // 0b10111 and the count 5.
    if (key.reads(stage, ArgumentSource::FACTOR)) use(layout.factor(stage));
  }
  return layout;
}

PixelConstants compute_pixel_constants(const PixelConstantLayout& layout, const PipelineState& state) {
  constexpr auto LN_2 = static_cast<float>(0.6931471805599453);
  PixelConstants values;
  if (layout.has_fog) {
    values.store(PixelConstantLayout::FOG_NUMBERS, {0, 1, 1 / LN_2, 0});
    values.store(PixelConstantLayout::FOG_COLOUR, vector_of(unpack_color_to_floats(state.fog_colour)));
    values.store(PixelConstantLayout::FOG_PARAMETERS, fog_parameters(state));
  }
  for (uint32_t stage = 0; stage < STAGE_COUNT; ++stage) {
    if (!layout.is_used(layout.factor(stage))) continue;
    // There is a single texture factor in the state, so each stage that reads it gets the same
    // value.
    const Colour factor = unpack_color_to_floats(state.render_states[RenderState::TEXTURE_FACTOR]);
    values.store(layout.factor(stage), vector_of(factor));
  }
  return values;
}

}  // namespace tessu::fft
