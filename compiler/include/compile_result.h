// A compiled program: its microcode, the constants that it expects, and its inputs and outputs.
//
// The caller clears the record, lends it constant tables and, for a vertex program, presets the input records. After a
// failed compile the rest of it means nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compiler/include/fixed_bit_set.h"
#include "compiler/include/host_record.h"
#include "compiler/include/linkage.h"
#include "compiler/include/shader_kind.h"

namespace tessu {

constexpr int MAX_PROGRAM_WORDS = MAX_INSTRUCTION_LIMIT * 3;
constexpr int MAX_LITERAL_CONSTANTS = 128;
constexpr int MAX_VERTEX_FETCH_PATCHES = 16;
constexpr int MAX_RESOURCES = 128;
constexpr int RESOURCE_KIND_COUNT = 13;

// What one component of a constant register must be loaded with.
enum class ConstantKind : int32_t {
  INTEGER = 0,
  FLOAT = 1,
  BOOLEAN = 2,

  // Special codes: values that the host knows and the compiler does not.
  COORDINATE_SCALE_U = 6,  // Of a resource: the factors for a coordinate's first lane, and for its others.
  COORDINATE_SCALE_V = 7,
  WINDOW_OFFSET_X = 11,
  WINDOW_OFFSET_Y = 12,
  MEMORY_EXPORT_ADDRESS = 19,
  SAMPLE_SCALE = 20,  // Of a resource.

  // The control word of a counted loop, which the host works out from the registers that the entry names. Named for
  // where the limit and the start come from.
  LOOP_LIMIT = 22,
  CAPPED_LOOP_LIMIT = 23,
  LOOP_LIMIT_AND_START = 24,
  CAPPED_LOOP_LIMIT_AND_START = 25,
  LOOP_BUFFERED_LIMIT_CONVERTED = 26,
  LOOP_BUFFERED_LIMIT = 27,
  LOOP_BUFFERED_LIMIT_AND_START_CONVERTED = 29,
  LOOP_BUFFERED_LIMIT_AND_START = 30,
};

// The fields that speak of a limit or a start are filled for loops only.
struct ResultConstantEntry {
  int32_t register_number;
  uint32_t component;
  ConstantKind kind;
  int32_t limit_channel;
  int32_t argument;  // Of a special code; for a loop, the register of its limit.
  int32_t limit_buffer;
  uint32_t value;
  uint32_t reserved;
  int32_t start_channel;
  int32_t start_register;
  int32_t start_buffer;
};

struct ResultConstantVector {
  int32_t register_number;
  uint32_t values[4];
};

// The caller's three tables of one form, for float, integer and boolean constants.
template <typename Entry>
struct ResultConstantTables {
  enum Type { FLOATS, INTEGERS, BOOLEANS, TYPE_COUNT };

  uint32_t capacities[TYPE_COUNT];
  uint32_t counts[TYPE_COUNT];
  Entry* entries[TYPE_COUNT];
};

// Where the host finds a vertex fetch, to patch the layout of its input into it.
struct ResultOutputEntry {
  int32_t input_number;
  uint32_t byte_offset;  // From the start of the program.
  int32_t fetch_offset;
  uint32_t selectors[4];
};

struct ProgramStatistics {
  uint32_t total_instruction_count;
  uint32_t register_count;
  uint32_t nesting_depth;
  uint32_t alu_instruction_count;
  uint32_t pixel_fetch_count;
  uint32_t vertex_fetch_count;
  uint32_t cf_instruction_count;
  uint32_t bool_constant_count;
  uint32_t float_constant_count;
  uint32_t int_constant_count;
  uint32_t literal_count;
};

struct ConstantUsage {
  ConstantRegisterSet floats;
  ConstantRegisterSet booleans;
  ConstantRegisterSet integers;
  ConstantRegisterSet indexed;  // The bases of relative reads.
  ConstantRegisterSet watched;  // Their values steer a loop or are the exponent of a power.
};

using ResourceSet = FixedBitSet<MAX_RESOURCES>;

// What the program's tokens name.
struct ResourceUsage {
  ResourceSet resources;
  FixedBitSet<32> samplers;
  FixedBitSet<32> constant_buffers;
  ResourceSet by_kind[RESOURCE_KIND_COUNT];
  uint16_t fetch_counts[MAX_RESOURCES];
};

// Where fetched values go.
struct ResourceFlow {
  ResourceSet by_channel[4];
  ResourceSet feeding_alpha;
};

// The compiler's own literals, one entry to a component.
struct LiteralConstants {
  uint32_t count;
  ResultConstantEntry entries[MAX_LITERAL_CONSTANTS];
};

struct PixelStatistics {
  uint32_t highest_register;
  uint32_t begins_with_fetch;
  uint32_t reads_window_position;
  uint32_t reserved;
  uint32_t export_mode;
  uint32_t window_position_register;
  uint32_t generates_parameters;  // The hardware fills one more register, which `highest_register` then includes.
};

enum class VertexMode : uint32_t { POSITION_ONLY = 0, POINT_SIZE = 2, FOG_FACTOR = 3, MEMORY_EXPORT = 7 };

struct VertexStatistics {
  uint32_t export_count;
  uint32_t highest_register;
  uint32_t begins_with_fetch;
  VertexMode mode;
  uint32_t writes_memory;
};

struct PixelProgramInfo {
  LinkageRecord inputs[MAX_LINKAGE_RECORDS];
  uint32_t input_count;
  PixelStatistics statistics;
  uint32_t kill_used;
  LiteralConstants literal_constants;
};

struct VertexProgramInfo {
  VertexInputRecord inputs[MAX_VERTEX_INPUTS];
  uint32_t input_count;
  LinkageRecord outputs[MAX_LINKAGE_RECORDS];
  uint32_t output_count;
  ResultOutputEntry vertex_fetch_patches[MAX_VERTEX_FETCH_PATCHES];
  uint32_t vertex_fetch_patch_count;
  VertexStatistics statistics;
  LiteralConstants literal_constants;
};

struct CompileResult {
  // Only a plain vertex program fills `vertex`; every other kind fills `pixel`.
  bool has_vertex_info() const { return shader_kind == ShaderKind::VERTEX; }
  LiteralConstants& literal_constants() {
    return has_vertex_info() ? vertex.literal_constants : pixel.literal_constants;
  }
  const LiteralConstants& literal_constants() const {
    return has_vertex_info() ? vertex.literal_constants : pixel.literal_constants;
  }

  uint32_t reserved_0[7];
  uint32_t linkage_count;  // Of the vertex outputs or the pixel inputs.
  ProgramStatistics statistics;
  ResultConstantTables<ResultConstantEntry> constant_entries;
  ResultConstantTables<ResultConstantVector> constant_vectors;
  uint32_t reserved_1[2];
  ConstantUsage constants_used;
  ShaderKind shader_kind;
  TargetKind target_kind;
  ResourceUsage resources_used;
  uint32_t reserved_2[16];
  uint32_t power_constant_count;
  ResourceFlow resource_flow;
  uint32_t reserved_3[64];
  uint32_t program_size;  // In bytes.
  uint32_t program_words[MAX_PROGRAM_WORDS];
  union {
    VertexProgramInfo vertex;  // First, because it is the larger: `CompileResult{}` clears all of it.
    PixelProgramInfo pixel;
  };
};

static_assert(sizeof(ResultConstantEntry) == 44 && offsetof(ResultConstantEntry, value) == 24);
static_assert(sizeof(ResultConstantVector) == 20 && sizeof(ResultOutputEntry) == 28);
#if UINTPTR_MAX == UINT32_MAX
static_assert(offsetof(CompileResult, linkage_count) == 28 && offsetof(CompileResult, constant_entries) == 76);
static_assert(offsetof(CompileResult, constant_vectors) == 112 && offsetof(CompileResult, constants_used) == 156);
static_assert(offsetof(CompileResult, shader_kind) == 316 && offsetof(CompileResult, power_constant_count) == 876);
static_assert(offsetof(CompileResult, program_size) == 1216 && offsetof(CompileResult, pixel) == 7364);
static_assert(offsetof(CompileResult, pixel.input_count) == 8324 && offsetof(CompileResult, pixel.statistics) == 8328);
static_assert(offsetof(CompileResult, pixel.literal_constants) == 8360);
static_assert(offsetof(CompileResult, vertex.outputs) == 7688 && offsetof(CompileResult, vertex.output_count) == 8648);
static_assert(offsetof(CompileResult, vertex.vertex_fetch_patch_count) == 9100);
static_assert(offsetof(CompileResult, vertex.literal_constants) == 9124);
static_assert(offsetof(CompileResult, pixel) + sizeof(PixelProgramInfo) == 13996 && sizeof(CompileResult) == 14760);
#endif

}  // namespace tessu
