// The calls that only store state in a context.
#include "platform/host/paintwren/context.h"

namespace tessu {

using host::admit_call;
using host::index_of;

// Each call passes its own name and its arguments to admit_call(), then stores the values in the
// context, where later operations such as pw_primitive_clear() find them. The answer of
// admit_call() is not looked at, so a value is stored whatever it was. Values are kept as given,
// without range checks or conversion. Calls that set different fields can come in any order, and
// for the same field the last one counts. The calls at the end store nothing.
void pw_state_enables(PwContext* context, PwEnable feature, bool on) {
  admit_call(__func__, feature, on);
  const auto bit = static_cast<uint32_t>(feature);
  context->enables = on ? context->enables | bit : context->enables & ~bit;
}

// The context has a single viewport. The index goes to admit_call() and no further, so after calls
// for two indices the later rectangle stands.
void pw_viewport(PwContext* context, uint32_t index, int32_t x, int32_t y, int32_t width, int32_t height) {
  admit_call(__func__, index, x, y, width, height);
  context->raster.viewport = {x, y, width, height};
}

// The two depths are neither clamped nor sorted, so a near depth above the far one is kept that
// way.
void pw_depth_range_normalized(PwContext* context, float near_depth, float far_depth) {
  admit_call(__func__, near_depth, far_depth);
  context->raster.near_depth = near_depth;
  context->raster.far_depth = far_depth;
}

void pw_scissor(PwContext* context, PwScissorUse use, int32_t x, int32_t y, int32_t width, int32_t height) {
  admit_call(__func__, use, x, y, width, height);
  context->raster.scissor = {x, y, width, height};
}

void pw_cull_face(PwContext* context, PwFace face) {
  admit_call(__func__, face);
  context->raster.culled_face = face;
}

void pw_front_face(PwContext* context, PwWinding winding) {
  admit_call(__func__, winding);
  context->raster.front_winding = winding;
}

// Sets the one entry that index_of() gives for the face. The stencil calls below choose their
// entry in the same way.
void pw_polygon_mode(PwContext* context, PwFace face, PwPolygonMode mode) {
  admit_call(__func__, face, mode);
  context->raster.polygon_mode[index_of(face)] = mode;
}

void pw_polygon_offset(PwContext* context, float slope_factor, float units) {
  admit_call(__func__, slope_factor, units);
  context->raster.offset_slope_factor = slope_factor;
  context->raster.offset_units = units;
}

void pw_shade_mode_mask(PwContext* context, uint32_t smooth_registers) {
  admit_call(__func__, smooth_registers);
  context->raster.smooth_registers = smooth_registers;
}

void pw_wrap_mode_mask(PwContext* context, uint32_t word, uint32_t wrapped_channels) {
  admit_call(__func__, word, wrapped_channels);
  // The comparison gives an index of 0 or 1, so word 0 has the first entry, and word 1 and
  // anything above it share the second.
  context->raster.wrapped_channels[word != 0] = wrapped_channels;
}

void pw_alpha_func(PwContext* context, PwCompare function) {
  admit_call(__func__, function);
  context->tests.alpha_function = function;
}

void pw_alpha_ref(PwContext* context, uint32_t reference) {
  admit_call(__func__, reference);
  context->tests.alpha_reference = reference;
}

void pw_depth_func(PwContext* context, PwCompare function) {
  admit_call(__func__, function);
  context->tests.depth_function = function;
}

// This also holds back clears: pw_primitive_clear() leaves depth alone while it is false.
void pw_depth_mask(PwContext* context, bool writable) {
  admit_call(__func__, writable);
  context->tests.depth_writable = writable;
}

void pw_stencil_func(PwContext* context, PwFace face, PwCompare function, uint32_t reference, uint32_t mask) {
  admit_call(__func__, face, function, reference, mask);
  host::StencilState& stencil = context->tests.stencil[index_of(face)];
  stencil.function = function;
  stencil.reference = reference;
  stencil.mask = mask;
}

// The function, reference and masks of the entry stay as they are, so the three stencil calls for
// a face can come in any order.
void pw_stencil_op(PwContext* context, PwFace face, PwStencilOperation on_fail, PwStencilOperation on_depth_fail,
                   PwStencilOperation on_pass) {
  admit_call(__func__, face, on_fail, on_depth_fail, on_pass);
  host::StencilState& stencil = context->tests.stencil[index_of(face)];
  stencil.on_fail = on_fail;
  stencil.on_depth_fail = on_depth_fail;
  stencil.on_pass = on_pass;
}

// These are the bits that may be written, kept apart from the mask that pw_stencil_func() stores.
void pw_stencil_mask(PwContext* context, PwFace face, uint32_t writable_bits) {
  admit_call(__func__, face, writable_bits);
  context->tests.stencil[index_of(face)].writable_bits = writable_bits;
}

void pw_blend_func(PwContext* context, PwBlendFactor source, PwBlendFactor destination, PwBlendFactor source_alpha,
                   PwBlendFactor destination_alpha) {
  admit_call(__func__, source, destination, source_alpha, destination_alpha);
  host::OutputState& output = context->output;
  // Assigning the braces replaces the whole struct, so the present equation has to be passed
  // along. Without it, each call would reset what pw_blend_equation() had set.
  output.colour_blend = {source, destination, output.colour_blend.equation};
  output.alpha_blend = {source_alpha, destination_alpha, output.alpha_blend.equation};
}

void pw_blend_equation(PwContext* context, PwBlendEquation colour, PwBlendEquation alpha) {
  admit_call(__func__, colour, alpha);
  context->output.colour_blend.equation = colour;
  context->output.alpha_blend.equation = alpha;
}

// The mask holds for colour clears as well as for drawing, and channels that are off keep their
// old bits.
void pw_color_mask(PwContext* context, bool red, bool green, bool blue, bool alpha) {
  admit_call(__func__, red, green, blue, alpha);
  context->output.mask = {red, green, blue, alpha};
}

// The colour stays in floats until pw_primitive_clear() packs it for the target of that moment, so
// it can be set before a target is, and outlives a change of target.
void pw_clear_color(PwContext* context, float red, float green, float blue, float alpha) {
  admit_call(__func__, red, green, blue, alpha);
  context->clear.colour = {red, green, blue, alpha};
}

void pw_clear_depth(PwContext* context, float depth) {
  admit_call(__func__, depth);
  context->clear.depth = depth;
}

// Bits beyond those of the target are dropped by the clear, not here: with a stencil mask of 0xff,
// 0x1ff is stored whole and clears to 0xff.
void pw_clear_stencil(PwContext* context, uint32_t stencil) {
  admit_call(__func__, stencil);
  context->clear.stencil = stencil;
}

// The stand-in works only in the modes that the driver asks for, and leaves fog to the pixel program.
void pw_line_width(PwContext*, float width) { admit_call(__func__, width); }
// None of these touches the context. To give one an effect, its value needs a field there and an
// assignment like those above.
void pw_point_size(PwContext*, float size) { admit_call(__func__, size); }
void pw_sample_coverage(PwContext*, float coverage, bool inverted) { admit_call(__func__, coverage, inverted); }
void pw_pixel_center(PwContext*, PwPixelCentre centre) { admit_call(__func__, centre); }
void pw_round_mode(PwContext*, PwRoundMode mode) { admit_call(__func__, mode); }
void pw_clip_mode(PwContext*, PwClipMode mode) { admit_call(__func__, mode); }
void pw_provoking_mode(PwContext*, PwProvokingVertex vertex) { admit_call(__func__, vertex); }
void pw_rop(PwContext*, PwRasterOperation operation) { admit_call(__func__, operation); }
void pw_fog_color(PwContext*, uint8_t red, uint8_t green, uint8_t blue) { admit_call(__func__, red, green, blue); }

}  // namespace tessu
