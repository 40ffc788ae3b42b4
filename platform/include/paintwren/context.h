// The render library's contexts and the state that they hold. A function that gives an int gives 0 on success.
#pragma once

#include <cstdint>

namespace tessu {

struct PlenorSettings;
struct PwContext;
struct PwSurface;
struct VrxDevice;

enum class PwEnable : uint32_t {
  BLEND = 0x1,
  CULL_FACE = 0x2,
  DEPTH_TEST = 0x4,
  DITHER = 0x8,
  POLYGON_OFFSET = 0x10,
  ALPHA_TO_COVERAGE = 0x20,
  SAMPLE_COVERAGE = 0x40,
  SCISSOR_TEST = 0x80,
  STENCIL_TEST = 0x100,
  POLYGON_MODE = 0x200,
  // With these two off, a position is in screen coordinates and carries 1/w.
  CLIPPING = 0x1000,
  VIEWPORT_TRANSFORM = 0x2000,
  ALPHA_TEST = 0x4000,
  LINE_LAST_PIXEL = 0x8000,
  LOGIC_OPERATION = 0x20000,
};

enum class PwCompare : uint32_t { NEVER, LESS, EQUAL, LESS_EQUAL, GREATER, NOT_EQUAL, GREATER_EQUAL, ALWAYS };

enum class PwStencilOperation : uint32_t {
  KEEP,
  ZERO,
  REPLACE,
  INCREMENT_SATURATE,
  DECREMENT_SATURATE,
  INVERT,
  INCREMENT,
  DECREMENT,
};

enum class PwBlendFactor : uint32_t {
  ZERO = 0,
  ONE = 1,
  SOURCE_COLOUR = 4,
  INVERSE_SOURCE_COLOUR = 5,
  SOURCE_ALPHA = 6,
  INVERSE_SOURCE_ALPHA = 7,
  DESTINATION_COLOUR = 8,
  INVERSE_DESTINATION_COLOUR = 9,
  DESTINATION_ALPHA = 10,
  INVERSE_DESTINATION_ALPHA = 11,
  SOURCE_ALPHA_SATURATE = 16,
};

enum class PwBlendEquation : uint32_t { ADD, SUBTRACT, MINIMUM, MAXIMUM, REVERSE_SUBTRACT };
enum class PwFace : uint32_t { FRONT, BACK };
// As seen on the screen.
enum class PwWinding : uint32_t { ANTICLOCKWISE, CLOCKWISE };
enum class PwPolygonMode : uint32_t { POINTS, LINES, FILLED };
enum class PwRasterOperation : uint32_t { COPY = 12 };
enum class PwPixelCentre : uint32_t { ON_INTEGERS = 0 };
enum class PwRoundMode : uint32_t { TO_EVEN = 2 };
enum class PwClipMode : uint32_t { DEPTH_FROM_ZERO = 1 };
enum class PwProvokingVertex : uint32_t { FIRST = 0 };
// Who asks for a scissor rectangle. The last one set is in force, whoever asked.
enum class PwScissorUse : uint32_t { DRAW, CLEAR };

// Why the work queued so far must reach memory.
enum class PwResolve : uint32_t { TARGET_CHANGE = 7, BLIT = 14, PRESENT = 15 };

constexpr uint32_t PW_CLEAR_COLOUR = 1;
constexpr uint32_t PW_CLEAR_DEPTH = 2;
constexpr uint32_t PW_CLEAR_STENCIL = 4;

extern "C" {

PwContext* pw_context_create(VrxDevice* device, const PlenorSettings* settings);
void pw_context_destroy(PwContext* context);
int pw_context_setrendertargets(PwContext* context, PwSurface* colour, PwSurface* depth_stencil, uint32_t flags);
void pw_resolve(PwContext* context, PwResolve reason);

void pw_state_enables(PwContext* context, PwEnable feature, bool on);

void pw_viewport(PwContext* context, uint32_t index, int32_t x, int32_t y, int32_t width, int32_t height);
void pw_depth_range_normalized(PwContext* context, float near_depth, float far_depth);
void pw_scissor(PwContext* context, PwScissorUse use, int32_t x, int32_t y, int32_t width, int32_t height);

void pw_cull_face(PwContext* context, PwFace face);
void pw_front_face(PwContext* context, PwWinding winding);
void pw_polygon_mode(PwContext* context, PwFace face, PwPolygonMode mode);
void pw_polygon_offset(PwContext* context, float slope_factor, float units);
void pw_line_width(PwContext* context, float width);
void pw_point_size(PwContext* context, float size);
void pw_sample_coverage(PwContext* context, float coverage, bool inverted);
void pw_pixel_center(PwContext* context, PwPixelCentre centre);
void pw_round_mode(PwContext* context, PwRoundMode mode);
void pw_clip_mode(PwContext* context, PwClipMode mode);
void pw_provoking_mode(PwContext* context, PwProvokingVertex vertex);
// Bit r set: pixel input register r is interpolated. Clear: it takes the provoking vertex's value.
void pw_shade_mode_mask(PwContext* context, uint32_t smooth_registers);
// Bit 4r + c of word 0: channel c of pixel input register r is interpolated the short way round.
// Word 1 goes on with register 8.
void pw_wrap_mode_mask(PwContext* context, uint32_t word, uint32_t wrapped_channels);

void pw_alpha_func(PwContext* context, PwCompare function);
// The reference runs from 0 to 255.
void pw_alpha_ref(PwContext* context, uint32_t reference);
void pw_depth_func(PwContext* context, PwCompare function);
void pw_depth_mask(PwContext* context, bool writable);
void pw_stencil_func(PwContext* context, PwFace face, PwCompare function, uint32_t reference, uint32_t mask);
void pw_stencil_op(PwContext* context, PwFace face, PwStencilOperation on_fail, PwStencilOperation on_depth_fail,
                   PwStencilOperation on_pass);
void pw_stencil_mask(PwContext* context, PwFace face, uint32_t writable_bits);

void pw_blend_func(PwContext* context, PwBlendFactor source, PwBlendFactor destination, PwBlendFactor source_alpha,
                   PwBlendFactor destination_alpha);
void pw_blend_equation(PwContext* context, PwBlendEquation colour, PwBlendEquation alpha);
void pw_color_mask(PwContext* context, bool red, bool green, bool blue, bool alpha);
void pw_rop(PwContext* context, PwRasterOperation operation);
void pw_fog_color(PwContext* context, uint8_t red, uint8_t green, uint8_t blue);

void pw_clear_color(PwContext* context, float red, float green, float blue, float alpha);
void pw_clear_depth(PwContext* context, float depth);
void pw_clear_stencil(PwContext* context, uint32_t stencil);
// Clears the buffers named by PW_CLEAR_ bits, under the scissor and the colour and depth masks.
void pw_primitive_clear(PwContext* context, uint32_t buffers);
}

}  // namespace tessu
