// The records that tie vertex streams to vertex inputs, and vertex outputs to pixel inputs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compiler/include/bits.h"

namespace tessu {

struct RenderStateRecord;

constexpr int MAX_LINKAGE_RECORDS = 48;
constexpr int MAX_VERTEX_INPUTS = 16;
// The element from which the render state may have the point size taken. No program can name it, and it has no input
// record: the host finds its fetch among the patches.
constexpr int POINT_SIZE_INPUT = -1;

// What an interface element carries. Further codes pass through the compiler unread.
enum class LinkageUsage : uint8_t { POSITION = 0, POINT_SIZE = 1, COLOUR = 2, BACK_COLOUR = 3, FOG = 4, GENERIC = 6 };

// What a pixel input reads when no vertex output feeds it.
enum class LinkageDefault : uint8_t { ZERO_ZERO = 0, ZERO_ONE = 1, ONE_ZERO = 2, ONE_ONE = 3 };  // xyz, then w.

// The selector of a channel that is no part of the element; the others name a channel, 0 to 3.
constexpr int32_t LINKAGE_CHANNEL_UNUSED = 8;

// A vertex output or a pixel input.
struct LinkageRecord {
  using Default = BitField<0, 2, LinkageDefault>;
  using AuxFlag = BitField<2, 1, bool>;
  using InvertedFlag = BitField<3, 1, bool>;

  LinkageUsage usage;
  int8_t usage_index;
  int8_t register_number;
  uint8_t flags;  // The bit fields above; pixel inputs only.
  int32_t selectors[4];
};

// A vertex input. The caller presets usage and index of record i, and the input in register i takes them over.
struct VertexInputRecord {
  LinkageUsage usage;
  int8_t usage_index;
  int8_t extra;
  int8_t register_number;
  int32_t selectors[4];
};

enum class LinkMode : uint32_t {
  UNLINKED = 0,  // A pixel program, or a vertex program that numbers its own outputs.
  LINKED = 1,    // Each vertex output goes to the register of its pixel input; one that has none is dropped.
};

struct CompileLinkInfo {
  LinkMode mode;
  uint32_t adds_default_outputs;  // Not 0: a pixel input that no output feeds gets one, with its default value.
  LinkageRecord pixel_inputs[MAX_LINKAGE_RECORDS];
  uint32_t pixel_input_count;
  uint32_t writes_position_to_memory;     // Not 0: the vertex program also stores its position.
  const RenderStateRecord* render_state;  // Null: no patch is asked for.
};

static_assert(sizeof(LinkageRecord) == 20 && sizeof(VertexInputRecord) == 20);
#if UINTPTR_MAX == UINT32_MAX
static_assert(sizeof(CompileLinkInfo) == 980);
static_assert(offsetof(CompileLinkInfo, pixel_input_count) == 968);
static_assert(offsetof(CompileLinkInfo, render_state) == 976);
#endif

}  // namespace tessu
