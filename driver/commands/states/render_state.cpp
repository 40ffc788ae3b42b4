/*
 * Stores render states and carries them to the render library. set_render_state writes the value,
 * marks the dirty groups that it touches, and calls apply, which sends the whole group of related
 * states from the stored values. What was sent for the present targets is noted in the context's
 * sent record, and suit_states_to_targets compares against it after a change of targets, so that
 * only what no longer fits goes out again.
 */
#include "driver/commands/states/render_state.h"

#include <iterator>

#include "driver/state/colour.h"

namespace tessu {
namespace {

using State = RenderState;

// Comparisons, fill modes and stencil operations come in the same order on both sides, but the runtime counts from 1.
template <typename LibraryEnum>
LibraryEnum counted_from_zero(uint32_t value) {
  // A stored 1 becomes 0. A stored 0 wraps to 4294967295, which the table lookups below rely on to
  // reject it with a single upper bound check.
  return LibraryEnum{value - 1};
}

void apply_raster_state(const RenderContext& context) {
  PwContext* library = context.library();
  const RenderStates& states = context.state.render_states;

  const auto culled = states.as<CullMode>(State::CULL_MODE);
  // A value that is none of the three leaves the library's culling as it was.
  if (culled == CullMode::NONE) {
    pw_state_enables(library, PwEnable::CULL_FACE, false);
  } else if (culled == CullMode::CLOCKWISE || culled == CullMode::ANTICLOCKWISE) {
    pw_state_enables(library, PwEnable::CULL_FACE, true);
    pw_cull_face(library, PwFace::BACK);
    // The library is told to cull back faces in both cases, and the choice is made by naming the
    // winding of the front. To cull clockwise triangles, anticlockwise ones are declared the
    // front.
    pw_front_face(library, culled == CullMode::CLOCKWISE ? PwWinding::ANTICLOCKWISE : PwWinding::CLOCKWISE);
  }

  const bool solid = states.as<FillMode>(State::FILL_MODE) == FillMode::SOLID;
  // The polygon mode is switched on only for fills other than solid, so a solid fill needs no mode
  // for the faces.
  pw_state_enables(library, PwEnable::POLYGON_MODE, !solid);
  if (solid) return;
  for (const PwFace face : {PwFace::FRONT, PwFace::BACK}) {
    pw_polygon_mode(library, face, counted_from_zero<PwPolygonMode>(states[State::FILL_MODE]));
  }
}

// The library's units of polygon offset in a depth bias of 1.
float depth_bias_units(const Surface& depth_stencil) {
  constexpr float IN_32_BITS = 262144.0f;
  constexpr float IN_16_BITS = 1024.0f;
  return depth_stencil.bytes_per_pixel() == sizeof(uint32_t) ? IN_32_BITS : IN_16_BITS;
}

// Needs a depth surface; callers check for one first.
float depth_offset(const RenderContext& context) {
  return context.state.render_states.as_float(State::DEPTH_BIAS) * depth_bias_units(*context.depth_stencil);
}

void apply_polygon_offset(RenderContext& context) {
  const float slope = context.state.render_states.as_float(State::SLOPE_SCALED_DEPTH_BIAS);
  const float offset = depth_offset(context);
  // Either term alone is enough to need the offset. With both at zero it is switched off.
  pw_state_enables(context.library(), PwEnable::POLYGON_OFFSET, offset != 0 || slope != 0);
  pw_polygon_offset(context.library(), slope, offset);
  // Remembered so that suit_states_to_targets can tell whether another depth surface needs a
  // different number.
  context.sent.depth_offset = offset;
}

void apply_depth_state(RenderContext& context) {
  // Noted before the early return: a depth state set while there is no depth surface reaches only
  // the stored states, and the false value here makes suit_states_to_targets send the whole group
  // once a surface arrives.
  context.sent.has_depth_states = context.depth_stencil != nullptr;
  if (!context.depth_stencil) return;
  PwContext* library = context.library();
  const RenderStates& states = context.state.render_states;
  pw_state_enables(library, PwEnable::DEPTH_TEST, states.is_on(State::DEPTH_ENABLE));
  pw_depth_func(library, counted_from_zero<PwCompare>(states[State::DEPTH_FUNCTION]));
  pw_depth_mask(library, states.is_on(State::DEPTH_WRITE_ENABLE));
  apply_polygon_offset(context);
}

// A row that names one factor uses it for both kinds of target. Only factors that read the
// destination's alpha need a second: with that alpha at 1, DESTINATION_ALPHA is 1, its inverse is
// 0, and the saturating factor, the lesser of source alpha and 1 minus destination alpha, is 0.
struct BlendRow {
  PwBlendFactor factor;
  PwBlendFactor on_opaque_target = factor;  // Where the destination's alpha is always 1.
};

// In the order of Blend.
constexpr BlendRow BLEND_FACTORS[] = {
    {PwBlendFactor::ZERO},
    {PwBlendFactor::ONE},
    {PwBlendFactor::SOURCE_COLOUR},
    {PwBlendFactor::INVERSE_SOURCE_COLOUR},
    {PwBlendFactor::SOURCE_ALPHA},
    {PwBlendFactor::INVERSE_SOURCE_ALPHA},
    {PwBlendFactor::DESTINATION_ALPHA, PwBlendFactor::ONE},
    {PwBlendFactor::INVERSE_DESTINATION_ALPHA, PwBlendFactor::ZERO},
    {PwBlendFactor::DESTINATION_COLOUR},
    {PwBlendFactor::INVERSE_DESTINATION_COLOUR},
    {PwBlendFactor::SOURCE_ALPHA_SATURATE, PwBlendFactor::ZERO},
};

// In the order of BlendOperation.
constexpr PwBlendEquation BLEND_EQUATIONS[] = {PwBlendEquation::ADD, PwBlendEquation::SUBTRACT,
                                               PwBlendEquation::REVERSE_SUBTRACT, PwBlendEquation::MINIMUM,
                                               PwBlendEquation::MAXIMUM};

// No render target counts as one with alpha, so the factors go out unchanged until a target is
// bound.
bool target_has_alpha(const RenderContext& context) {
  return !context.render_target || format_has_alpha(context.render_target->format());
}

PwBlendFactor colour_factor(const RenderContext& context, State side) {
  const RenderStates& states = context.state.render_states;
  const auto operation = states.as<BlendOperation>(State::BLEND_OPERATION);
  // Minimum and maximum compare the colours unweighted, so both factors are given as ONE.
  const bool unweighted = operation == BlendOperation::MINIMUM || operation == BlendOperation::MAXIMUM;
  const auto row = counted_from_zero<uint32_t>(states[side]);
  // The table has eleven rows, so a stored 12 gives row 11 and falls back to ONE, as does a stored
  // 0 after wrapping. An unknown factor is thus replaced, while an unknown operation is refused in
  // apply_blend_state.
  if (unweighted || row >= std::size(BLEND_FACTORS)) return PwBlendFactor::ONE;
  return target_has_alpha(context) ? BLEND_FACTORS[row].factor : BLEND_FACTORS[row].on_opaque_target;
}

// The saturating factor applies to the colour channels only; for alpha it is defined as 1.
PwBlendFactor alpha_factor(PwBlendFactor for_colour) {
  return for_colour == PwBlendFactor::SOURCE_ALPHA_SATURATE ? PwBlendFactor::ONE : for_colour;
}

void apply_blend_factors(RenderContext& context) {
  const PwBlendFactor source = colour_factor(context, State::SOURCE_BLEND);
  const PwBlendFactor destination = colour_factor(context, State::DESTINATION_BLEND);
  pw_blend_func(context.library(), source, destination, alpha_factor(source), alpha_factor(destination));
  // Kept for suit_states_to_targets, which sends the factors again only when this answer changes.
  context.sent.blends_with_target_alpha = target_has_alpha(context);
}

Result apply_blend_state(RenderContext& context) {
  const RenderStates& states = context.state.render_states;
  pw_state_enables(context.library(), PwEnable::BLEND, states.is_on(State::BLEND_ENABLE));
  apply_blend_factors(context);
  // Five operations are known: a stored 5 gives row 4, the last, while 6 and 0 fall outside the
  // table and fail, which makes set_render_state restore the previous value.
  const auto row = counted_from_zero<uint32_t>(states[State::BLEND_OPERATION]);
  if (row >= std::size(BLEND_EQUATIONS)) return Result::E_FAIL;
  pw_blend_equation(context.library(), BLEND_EQUATIONS[row], BLEND_EQUATIONS[row]);
  return Result::OK;
}

// There is one set of stencil states for both faces, so each setting is sent twice, once for each
// face.
void apply_stencil_state(const RenderContext& context) {
  constexpr PwFace FACES[] = {PwFace::BACK, PwFace::FRONT};
  PwContext* library = context.library();
  const RenderStates& states = context.state.render_states;
  const auto operation = [&](State state) { return counted_from_zero<PwStencilOperation>(states[state]); };

  pw_state_enables(library, PwEnable::STENCIL_TEST, states.is_on(State::STENCIL_ENABLE));
  for (const PwFace face : FACES) pw_stencil_mask(library, face, states[State::STENCIL_WRITE_MASK]);
  for (const PwFace face : FACES) {
    pw_stencil_func(library, face, counted_from_zero<PwCompare>(states[State::STENCIL_FUNCTION]),
                    states[State::STENCIL_REFERENCE], states[State::STENCIL_MASK]);
  }
  for (const PwFace face : FACES) {
    pw_stencil_op(library, face, operation(State::STENCIL_FAIL), operation(State::STENCIL_DEPTH_FAIL),
                  operation(State::STENCIL_PASS));
  }
}

void apply_fog_colour(RenderContext& context, uint32_t colour) {
  context.state.fog_colour = colour;
  const ColourBytes bytes = unpack_color_to_bytes(colour);
  pw_fog_color(context.library(), bytes.red, bytes.green, bytes.blue);
}

// The first request for lighting is the runtime's default, not the application's wish, and does not count.
void apply_lighting_rule(RenderContext& context, bool on) {
  // The value is already stored when this runs. The first request to switch lighting on is
  // therefore undone by storing false, later ones stand, and requests to switch it off neither
  // count nor change anything.
  if (!on || context.has_been_asked_for_lighting) return;
  context.has_been_asked_for_lighting = true;
  context.state.render_states.set(State::LIGHTING, false);
}

// Names what must be worked out anew at the next draw. States that only the library acts on, such
// as depth, stencil and blending, have no group here and give an empty set.
Flags<Dirty> groups_of(State state) {
  switch (state) {
    case State::FOG_ENABLE:
    case State::FOG_TABLE_MODE:
    case State::FOG_START:
    case State::FOG_END:
    case State::FOG_DENSITY: return {Dirty::FOG, Dirty::FOG_COLOUR};
    case State::FOG_COLOUR: return Dirty::FOG_COLOUR;
    case State::RANGE_FOG_ENABLE:
    case State::FOG_VERTEX_MODE: return Dirty::FOG;
    case State::SPECULAR_ENABLE: return {Dirty::VERTEX_SPECULAR, Dirty::PIXEL_SPECULAR};
    case State::TEXTURE_FACTOR: return Dirty::TEXTURE_FACTOR;
    case State::CLIPPING: return Dirty::CLIPPING;
    case State::LIGHTING:
    case State::AMBIENT:
    case State::LOCAL_VIEWER:
    case State::NORMALISE_NORMALS: return Dirty::LIGHTING;
    case State::COLOUR_VERTEX:
    case State::DIFFUSE_MATERIAL_SOURCE:
    case State::SPECULAR_MATERIAL_SOURCE:
    case State::AMBIENT_MATERIAL_SOURCE: return Dirty::MATERIAL_SOURCES;
    default: return {};
  }
}

// Expects the new value in the stored states already, because the group functions read from there
// and not from the parameter.
Result apply(RenderContext& context, State state, uint32_t value) {
  PwContext* library = context.library();
  switch (state) {
    case State::FILL_MODE:
    case State::SHADE_MODE:
    case State::CULL_MODE:
    case State::SPECULAR_ENABLE: apply_raster_state(context); break;
    case State::DEPTH_ENABLE:
    case State::DEPTH_WRITE_ENABLE:
    case State::DEPTH_FUNCTION:
    case State::DEPTH_BIAS:
    case State::SLOPE_SCALED_DEPTH_BIAS: apply_depth_state(context); break;
    case State::STENCIL_ENABLE:
    case State::STENCIL_FAIL:
    case State::STENCIL_DEPTH_FAIL:
    case State::STENCIL_PASS:
    case State::STENCIL_FUNCTION:
    case State::STENCIL_REFERENCE:
    case State::STENCIL_MASK:
    case State::STENCIL_WRITE_MASK: apply_stencil_state(context); break;
    case State::BLEND_ENABLE:
    case State::SOURCE_BLEND:
    case State::DESTINATION_BLEND:
    case State::BLEND_OPERATION: return apply_blend_state(context);
    case State::COLOUR_WRITE_ENABLE:
      // Checked before sending, so a mask with unknown bits never reaches the library.
      if (value > WRITE_ALL_CHANNELS) return Result::E_FAIL;
      apply_color_mask(context);
      break;
    case State::ALPHA_TEST_ENABLE: pw_state_enables(library, PwEnable::ALPHA_TEST, value != 0); break;
    case State::ALPHA_REFERENCE: pw_alpha_ref(library, value); break;
    case State::ALPHA_FUNCTION: pw_alpha_func(library, counted_from_zero<PwCompare>(value)); break;
    case State::DITHER_ENABLE: pw_state_enables(library, PwEnable::DITHER, value != 0); break;
    case State::FOG_COLOUR: apply_fog_colour(context, value); break;
    case State::AMBIENT: context.state.ambient_colour = value; break;
    case State::LIGHTING: apply_lighting_rule(context, value != 0); break;
    // States without a case here are accepted and merely stored.
    default: break;
  }
  return Result::OK;
}

}  // namespace

Result set_render_state(RenderContext& context, const SetRenderStateCommand& command) {
  if (number_of(command.state) >= RENDER_STATE_COUNT) return Result::E_FAIL;
  RenderStates& states = context.state.render_states;
  const uint32_t previous = states[command.state];
  states.set(command.state, command.value);
  // Marked before apply can refuse, which costs nothing: the blend states and the colour mask, the
  // only ones that can fail, belong to no dirty group.
  context.state.dirty.set(groups_of(command.state));
  const Result result = apply(context, command.state, command.value);
  // A refused value is not kept, or it would spoil every later use of its group.
  if (failed(result)) states.set(command.state, previous);
  return result;
}

void suit_states_to_targets(RenderContext& context) {
  if (context.sent.blends_with_target_alpha != target_has_alpha(context)) apply_blend_factors(context);
  if (!context.depth_stencil) return;
  // Sends the full group, offset included, so the comparison below is not needed in this case.
  if (!context.sent.has_depth_states) return apply_depth_state(context);
  const float offset = context.sent.depth_offset;
  // A bias of 0.25 sent as 65536 for a 32-bit surface should be 256 on a 16-bit one, so the two
  // differ and it is sent again. An offset of 0 is 0 in either unit and needs no second look.
  if (offset != 0 && offset != depth_offset(context)) apply_polygon_offset(context);
}

void apply_color_mask(const RenderContext& context) {
  // Reads the stored mask rather than taking one, which lets end_clear call it to undo the open
  // mask of a clear.
  const uint32_t mask = context.state.render_states[State::COLOUR_WRITE_ENABLE];
  pw_color_mask(context.library(), mask & WRITE_RED, mask & WRITE_GREEN, mask & WRITE_BLUE, mask & WRITE_ALPHA);
}

}  // namespace tessu
