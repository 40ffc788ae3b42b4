// What an instruction holds besides its operands. Each record means something for a few categories of opcodes, and
// keeps its initial values for the others.
#pragma once

#include "compiler/core/operands/literal.h"
#include "compiler/core/operands/register_file.h"
#include "compiler/core/operands/texture_dimension.h"

namespace tessu::compiler {

class IrInstruction;

// Where the driver finds the bounds of a loop whose count is not known when it is compiled.
struct LoopParams {
  static constexpr int NONE = -1;

  int limit_register = NONE;
  int limit_buffer = NONE;
  bool limit_converted = false;
  int limit_channel = 0;
  int loop_count = 0;
  int start_register = NONE;
  int start_buffer = NONE;
  bool start_in_buffer = false;
  int start_channel = NONE;
};

// LITERAL_DEF: the channels of a constant register.
struct LiteralChannels {
  LiteralKeys keys{};
  Lanes defined;                // those whose value the compiler knows
  uint32_t encoding_state = 0;  // file ENC: what the target made of the values
  const LoopParams* loop_params = nullptr;

  bool holds_reference() const {
    return any_of(keys, [](LiteralKey key) { return key.kind == LiteralKind::REFERENCE; });
  }
  void define(int channel, LiteralKey key) {
    keys[channel] = key;
    if (key.kind == LiteralKind::REFERENCE) {
      defined.remove(channel);
    } else {
      defined.add(channel);
    }
  }
};

// What a lane of an input or an output carries.
enum class InterfaceCode : uint8_t {
  POSITION = 0,
  POINT_SIZE = 1,
  COLOUR = 2,
  BACK_COLOUR = 3,
  FOG = 4,
  TEXTURE_COORDINATE = 5,
  GENERIC = 6,
  DIFFUSE = 7,
  SPECULAR = 8,
  FACE = 9,
  WINDOW_COORDINATE = 10,
  FIRST_SYSTEM_VALUE = 17,  // from here on: values that the hardware supplies
  PRIMITIVE_COORDINATE = 19,
  PRIMITIVE_TYPE = 20,
  ADDRESS = 21,
};

// Whether a lane of an input is in use, and what it reads when no output feeds it.
enum class ComponentKind : uint8_t { UNUSED = 0, DEFAULT_ZERO = 1, DEFAULT_ONE = 2, NO_DEFAULT = 3 };

struct DeclComponent {
  ComponentKind kind = ComponentKind::UNUSED;
  InterfaceCode code = InterfaceCode::GENERIC;
  uint16_t index = 0;
};

enum class DeclarationMode : uint8_t {
  INTERPOLATED = 0x1,
  RESERVED = 0x2,
  MODE_A = 0x4,
  MODE_B = 0x8,
  PIXEL_MODE_A = 0x10,
  PIXEL_MODE_B = 0x20,
  PIXEL_MODE_C = 0x40,
};

// Exports and input declarations: the interface register, which outlasts any renumbering of the destination.
struct Declaration {
  std::array<DeclComponent, LANE_COUNT> components{};
  Swizzle channels;  // of an input: the channel of its interpolant that each lane receives
  int index = 0;
  int vertex = 0;  // of a primitive's input
  RegisterFile file = RegisterFile::U;
  Flags<DeclarationMode> mode;
  bool indexed = false;  // an output that is written through an index register
};

enum class CoordinateMode : uint8_t { NORMALISED = 0, UNNORMALISED = 1, UNSPECIFIED = 2 };

// How a texture fetch filters. The initial values leave every choice to the sampler's own state.
struct FetchControl {
  uint8_t magnify_filter = 3;
  uint8_t minify_filter = 3;
  uint8_t mip_filter = 3;
  uint8_t anisotropic_filter = 7;
  uint8_t arbitrary_filter = 7;
  uint8_t volume_magnify_filter = 3;
  uint8_t volume_minify_filter = 3;
  uint8_t computes_level = 1;
  uint8_t level_source = 0;
  uint8_t samples_centre = 1;
  uint8_t level_bias = 0;
  uint8_t offsets[3] = {};
  uint8_t buffer_index = 0;
};

// Texture fetches, vertex fetches and the other instructions that name a resource.
struct FetchAttributes {
  // From equal sources the two fetches would get equal results.
  bool fetches_like(const FetchAttributes& other) const;

  int resource_index = 0;
  int input_number = 0;  // vertex fetches and window reads
  int offset = 0;
  IrInstruction* link = nullptr;  // the copy that hands on the result of a group of vertex fetches
  uint8_t link_count = 0;
  Swizzle select;  // which channel of the fetched data, or which constant, each lane receives
  CoordinateMode coordinate_mode = CoordinateMode::NORMALISED;
  TextureDimension dimension = TextureDimension::UNKNOWN;  // where the instruction, not the sampler, says it
  bool resource_pending = false;
  FetchControl control;
};

// How an index becomes an integer.
enum class IndexConversion : uint8_t { FLOOR, ROUND, NONE };

// Indexed copies, array declarations, and accesses to arrays, buffers and the local data share.
struct IndexAttributes {
  int array = 0;     // the array or buffer
  int offset = 0;    // added to the index; of a declaration, the array's place among the others
  int size = 0;      // of a declaration
  int distance = 0;  // of a paired or repeated write: how many elements further its last one lies
  IndexConversion conversion = IndexConversion::FLOOR;
};

}  // namespace tessu::compiler
