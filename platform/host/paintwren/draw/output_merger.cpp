/*
 * Decides whether a fragment reaches the targets and what it leaves there. The alpha test comes
 * first, and its failure leaves every target untouched. The stencil and depth step follows, and it
 * can change the stencil even when it rejects the fragment. Only survivors are blended, if
 * blending is on, and written through the colour mask. All settings come from the context, and
 * nothing is kept between fragments.
 */
#include "platform/host/paintwren/draw/output_merger.h"

#include <algorithm>

#include "platform/host/paintwren/microcode/arithmetic.h"

namespace tessu::host::gpu {
namespace {

constexpr Lane ALPHA = W;
// The alpha test has eight bits, whatever the target has.
constexpr Channel TESTED_ALPHA = 0xff;

// The incoming value is the left operand. For the stencil that is the reference, so LESS passes
// when the reference is below the stored value.
bool holds(PwCompare function, uint32_t incoming, uint32_t other) {
  switch (function) {
    case PwCompare::NEVER: return false;
    case PwCompare::LESS: return incoming < other;
    case PwCompare::EQUAL: return incoming == other;
    case PwCompare::LESS_EQUAL: return incoming <= other;
    case PwCompare::GREATER: return incoming > other;
    case PwCompare::NOT_EQUAL: return incoming != other;
    case PwCompare::GREATER_EQUAL: return incoming >= other;
    case PwCompare::ALWAYS: break;
  }
  return true;
}

bool passes_alpha_test(const PwContext& context, float alpha) {
  const TestState& tests = context.tests;
  // Both sides are compared as packed integers, so EQUAL holds for alphas that differ slightly but
  // pack to the same value.
  return !context.is_enabled(PwEnable::ALPHA_TEST) ||
         holds(tests.alpha_function, TESTED_ALPHA.pack(alpha), tests.alpha_reference & TESTED_ALPHA.mask());
}

// The caller cuts the result to the stencil's bits.
uint32_t updated_stencil(PwStencilOperation operation, uint32_t stencil, uint32_t reference, uint32_t largest) {
  switch (operation) {
    case PwStencilOperation::KEEP: break;
    case PwStencilOperation::ZERO: return 0;
    case PwStencilOperation::REPLACE: return reference;
    // With a largest value of 255, a stencil of 255 stays 255.
    case PwStencilOperation::INCREMENT_SATURATE: return std::min(stencil + 1, largest);
    // Raising 0 to 1 before subtracting makes 0 stay 0 instead of wrapping.
    case PwStencilOperation::DECREMENT_SATURATE: return std::max(stencil, 1U) - 1;
    case PwStencilOperation::INVERT: return ~stencil;
    // Wraps through the caller's cut: with eight bits, 255 becomes 256 and is stored as 0.
    // Likewise DECREMENT turns 0 into 255.
    case PwStencilOperation::INCREMENT: return stencil + 1;
    case PwStencilOperation::DECREMENT: return stencil - 1;
  }
  return stencil;
}

// Updates the depth and the stencil on the way.
bool passes_depth_and_stencil(const PwContext& context, const Fragment& fragment) {
  const SurfaceObject* surface = context.depth_target;
  // Without a depth target there is no stencil either, so both tests pass.
  if (!surface) return true;
  const uint32_t stored = surface->view.load(fragment.x, fragment.y);
  const uint32_t depth = surface->depth.pack(fragment.depth);
  const bool tests_depth = context.is_enabled(PwEnable::DEPTH_TEST);
  // With the depth test off this starts as true, so the stencil then takes its on_pass operation,
  // unless its own test fails.
  bool passes = !tests_depth || holds(context.tests.depth_function, depth, stored & surface->depth.mask());

  if (const uint32_t bits = surface->stencil_mask; bits != 0 && context.is_enabled(PwEnable::STENCIL_TEST)) {
    const StencilState& state = context.tests.stencil[index_of(fragment.face)];
    PwStencilOperation operation = passes ? state.on_pass : state.on_depth_fail;
    // The stencil's own failure outranks the depth result: on_fail replaces whichever operation
    // was chosen above. The state's mask narrows this comparison only, and the update below starts
    // from all the stored stencil bits.
    if (!holds(state.function, state.reference & state.mask & bits, stored & state.mask & bits)) {
      operation = state.on_fail;
      passes = false;
    }
    const uint32_t stencil = updated_stencil(operation, stored & bits, state.reference, bits);
    // Runs for rejected fragments as well, since on_fail and on_depth_fail must take effect. The
    // masked store leaves the depth bits of the same word alone.
    surface->view.store_masked(fragment.x, fragment.y, stencil, state.writable_bits & bits);
  }

  // With the depth test off, depth is not written, even if depth_writable is set.
  if (passes && tests_depth && context.tests.depth_writable) {
    surface->view.store_masked(fragment.x, fragment.y, depth, surface->depth.mask());
  }
  return passes;
}

float blend_factor(PwBlendFactor factor, Lane lane, const Float4& source, const Float4& destination) {
  switch (factor) {
    case PwBlendFactor::ZERO: return 0;
    case PwBlendFactor::ONE: break;
    case PwBlendFactor::SOURCE_COLOUR: return source[lane];
    case PwBlendFactor::INVERSE_SOURCE_COLOUR: return 1 - source[lane];
    case PwBlendFactor::SOURCE_ALPHA: return source[ALPHA];
    case PwBlendFactor::INVERSE_SOURCE_ALPHA: return 1 - source[ALPHA];
    case PwBlendFactor::DESTINATION_COLOUR: return destination[lane];
    case PwBlendFactor::INVERSE_DESTINATION_COLOUR: return 1 - destination[lane];
    case PwBlendFactor::DESTINATION_ALPHA: return destination[ALPHA];
    case PwBlendFactor::INVERSE_DESTINATION_ALPHA: return 1 - destination[ALPHA];
    case PwBlendFactor::SOURCE_ALPHA_SATURATE: return std::min(source[ALPHA], 1 - destination[ALPHA]);
  }
  return 1;
}

// Weighs both colours and then combines them. With ADD, SOURCE_ALPHA and INVERSE_SOURCE_ALPHA, a
// source of 0.8 with alpha 0.25 over 0.4 gives 0.8 * 0.25 + 0.4 * 0.75 = 0.5.
float blend_channel(const BlendRule& rule, Lane lane, const Float4& source, const Float4& destination) {
  const float incoming = source[lane] * blend_factor(rule.source, lane, source, destination);
  const float stored = destination[lane] * blend_factor(rule.destination, lane, source, destination);
  switch (rule.equation) {
    case PwBlendEquation::ADD: break;
    case PwBlendEquation::SUBTRACT: return incoming - stored;
    case PwBlendEquation::REVERSE_SUBTRACT: return stored - incoming;
    case PwBlendEquation::MINIMUM: return std::min(incoming, stored);
    case PwBlendEquation::MAXIMUM: return std::max(incoming, stored);
  }
  return incoming + stored;
}

Float4 blend(const OutputState& state, Float4 source, const Float4& destination) {
  // Clamps before the factors are taken, so that a factor such as 1 - source cannot turn negative.
  // The source is a copy, so the fragment keeps its own colour.
  for (float& channel : source) channel = saturate(channel);
  const auto colour = [&](Lane lane) { return blend_channel(state.colour_blend, lane, source, destination); };
  return {colour(X), colour(Y), colour(Z), blend_channel(state.alpha_blend, ALPHA, source, destination)};
}

}  // namespace

void merge_fragment(const PwContext& context, const Fragment& fragment) {
  if (!passes_alpha_test(context, fragment.colour[ALPHA]) || !passes_depth_and_stencil(context, fragment)) return;
  const PixelView& view = context.colour_target->view;
  Float4 colour = fragment.colour;
  if (context.is_enabled(PwEnable::BLEND)) {
    // The target is read only when blending needs the stored colour.
    colour = blend(context.output, colour, lanes_of(view.read(fragment.x, fragment.y)));
  }
  view.store_masked(fragment.x, fragment.y, view.layout.pack(colour_of(colour)),
                    context.output.mask.bits_in(view.layout));
}

}  // namespace tessu::host::gpu
