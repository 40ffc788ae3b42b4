// The runtime's render states and texture-stage states, and the values that they take.
#pragma once

#include <cstdint>

namespace tessu {

// Render states are numbered without gaps from 0 to 49, so a value can serve as an array index.
// The written-out numbers equal what counting gives; an entry inserted before one of them would
// silently share its value, since an enum allows duplicates.
enum class RenderState : uint32_t {
  FILL_MODE,
  SHADE_MODE,
  DEPTH_WRITE_ENABLE,
  ALPHA_TEST_ENABLE,
  LAST_PIXEL,
  SOURCE_BLEND,
  DESTINATION_BLEND,
  CULL_MODE,
  DEPTH_FUNCTION,
  ALPHA_REFERENCE,
  ALPHA_FUNCTION = 10,
  DITHER_ENABLE,
  BLEND_ENABLE,
  FOG_ENABLE,
  SPECULAR_ENABLE,
  FOG_COLOUR,
  FOG_TABLE_MODE,
  FOG_START,
  FOG_END,
  FOG_DENSITY,
  DEPTH_BIAS = 20,
  RANGE_FOG_ENABLE,
  STENCIL_ENABLE,
  STENCIL_FAIL,
  STENCIL_DEPTH_FAIL,
  STENCIL_PASS,
  STENCIL_FUNCTION,
  STENCIL_REFERENCE,
  STENCIL_MASK,
  STENCIL_WRITE_MASK,
  TEXTURE_FACTOR = 30,
  TEXTURE_PERSPECTIVE,
  WRAP_0,
  WRAP_1,
  WRAP_2,
  WRAP_3,
  CLIPPING,
  LIGHTING,
  AMBIENT,
  FOG_VERTEX_MODE,
  COLOUR_VERTEX = 40,
  LOCAL_VIEWER,
  NORMALISE_NORMALS,
  DIFFUSE_MATERIAL_SOURCE,
  SPECULAR_MATERIAL_SOURCE,
  AMBIENT_MATERIAL_SOURCE,
  COLOUR_WRITE_ENABLE,
  BLEND_OPERATION,
  DEPTH_ENABLE,
  SLOPE_SCALED_DEPTH_BIAS,
};
// One more than SLOPE_SCALED_DEPTH_BIAS, which is 49. A state added at the end needs this raised
// with it.
constexpr uint32_t RENDER_STATE_COUNT = 50;

enum class FillMode : uint32_t { POINT = 1, WIREFRAME, SOLID };
enum class ShadeMode : uint32_t { FLAT = 1, GOURAUD };
// The winding that is culled.
enum class CullMode : uint32_t { NONE = 1, CLOCKWISE, ANTICLOCKWISE };
// Same order as PwCompare but one higher: LESS_EQUAL is 4 here and 3 there.
enum class CompareFunction : uint32_t { NEVER = 1, LESS, EQUAL, LESS_EQUAL, GREATER, NOT_EQUAL, GREATER_EQUAL, ALWAYS };
enum class FogMode : uint32_t { NONE, EXPONENTIAL, EXPONENTIAL_SQUARED, LINEAR };
enum class MaterialSource : uint32_t { MATERIAL, VERTEX_DIFFUSE, VERTEX_SPECULAR };
// The order differs from PwBlendEquation, where REVERSE_SUBTRACT comes last, so subtracting one
// converts only ADD and SUBTRACT correctly.
enum class BlendOperation : uint32_t { ADD = 1, SUBTRACT, REVERSE_SUBTRACT, MINIMUM, MAXIMUM };

// No fixed offset leads to PwBlendFactor: destination alpha comes before destination colour here
// and after it there.
enum class Blend : uint32_t {
  ZERO = 1,
  ONE,
  SOURCE_COLOUR,
  INVERSE_SOURCE_COLOUR,
  SOURCE_ALPHA,
  INVERSE_SOURCE_ALPHA,
  DESTINATION_ALPHA,
  INVERSE_DESTINATION_ALPHA,
  DESTINATION_COLOUR,
  INVERSE_DESTINATION_COLOUR,
  SOURCE_ALPHA_SATURATE,
};

// Each value is one above its namesake in PwStencilOperation.
enum class StencilOperation : uint32_t {
  KEEP = 1,
  ZERO,
  REPLACE,
  INCREMENT_SATURATE,
  DECREMENT_SATURATE,
  INVERT,
  INCREMENT,
  DECREMENT,
};

constexpr uint32_t WRITE_RED = 1;
constexpr uint32_t WRITE_GREEN = 2;
constexpr uint32_t WRITE_BLUE = 4;
constexpr uint32_t WRITE_ALPHA = 8;
constexpr uint32_t WRITE_ALL_CHANNELS = WRITE_RED | WRITE_GREEN | WRITE_BLUE | WRITE_ALPHA;

// Neighbouring values carry different types of word: an operation, a StageArgument, a filter or a
// packed number, depending on the state.
enum class StageState : uint16_t {
  TEXTURE,
  COLOUR_OPERATION,
  COLOUR_ARGUMENT_1,
  COLOUR_ARGUMENT_2,
  ALPHA_OPERATION,
  ALPHA_ARGUMENT_1,
  ALPHA_ARGUMENT_2,
  COORDINATE_INDEX,  // A set's number, with a CoordinateGeneration above it.
  ADDRESS_U,
  ADDRESS_V,
  BORDER_COLOUR = 10,
  MAGNIFY_FILTER,
  MINIFY_FILTER,
  MIP_FILTER,
  LOD_BIAS,
  MAX_MIP_LEVEL,
  MAX_ANISOTROPY,
  TRANSFORM_FLAGS,  // A count of coordinates, with TRANSFORM_PROJECTED above it.
  ADDRESS_W,
  COLOUR_ARGUMENT_0,
  ALPHA_ARGUMENT_0 = 20,
  RESULT_ARGUMENT,
};

// The runtime has operations 16 to 23 as well, which this driver does not offer.
enum class StageOperation : uint32_t {
  DISABLE = 1,
  SELECT_ARGUMENT_1,
  SELECT_ARGUMENT_2,
  MODULATE,
  MODULATE_2X,
  MODULATE_4X,
  ADD,
  ADD_SIGNED,
  ADD_SIGNED_2X,
  SUBTRACT,
  ADD_SMOOTH,
  BLEND_DIFFUSE_ALPHA,
  BLEND_TEXTURE_ALPHA,
  BLEND_FACTOR_ALPHA,
  BLEND_TEXTURE_ALPHA_PREMULTIPLIED,
  // The jump from 15 to 24 keeps the later values in place, so a table indexed by operation needs
  // 27 entries.
  DOT_PRODUCT = 24,
  MULTIPLY_ADD,
  BLEND_BY_ARGUMENT,
};

enum class ArgumentSource : uint32_t { DIFFUSE, CURRENT, TEXTURE, FACTOR, SPECULAR };

// An operand of a stage's operation: a source, and what is done to it first.
struct StageArgument {
  // Both modifiers lie above the source's bits, so they combine freely: a complemented TEXTURE is
  // 2 | 0x10 = 0x12.
  static constexpr uint32_t COMPLEMENT = 0x10;
  static constexpr uint32_t REPLICATE_ALPHA = 0x20;

  constexpr StageArgument() = default;
  constexpr explicit StageArgument(uint32_t word) : bits(word) {}
  // Not explicit, so a bare ArgumentSource converts to an argument, while a raw word must be
  // wrapped by name.
  constexpr StageArgument(ArgumentSource source, uint32_t modifiers = 0)
      : bits(static_cast<uint32_t>(source) | modifiers) {}

  // Clears just the two modifier bits. Any other stray bit stays and gives a value that
  // ArgumentSource does not name.
  constexpr ArgumentSource source() const { return ArgumentSource{bits & ~(COMPLEMENT | REPLICATE_ALPHA)}; }
  constexpr bool is_complemented() const { return (bits & COMPLEMENT) != 0; }
  constexpr bool replicates_alpha() const { return (bits & REPLICATE_ALPHA) != 0; }

  uint32_t bits = 0;
};

// All three are in eye space.
enum class CoordinateGeneration : uint32_t { NONE = 0, NORMAL = 0x10000, POSITION = 0x20000, REFLECTION = 0x30000 };
// Splits COORDINATE_INDEX: 0x20001 is set 1 in the low half and POSITION above it.
constexpr uint32_t COORDINATE_SET_MASK = 0xffff;

constexpr uint32_t TRANSFORM_COUNT_MASK = 0x7f;
// Lies clear of the count's mask: 0x102 gives a count of 2, projected.
constexpr uint32_t TRANSFORM_PROJECTED = 0x100;

enum class AddressMode : uint32_t { WRAP = 1, MIRROR, CLAMP };
// PwFilter has no NONE or ANISOTROPIC, so these cannot be converted by an offset alone.
enum class Filter : uint32_t { NONE, POINT, LINEAR, ANISOTROPIC };

}  // namespace tessu
