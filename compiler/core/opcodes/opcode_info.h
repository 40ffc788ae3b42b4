// All that is known of an opcode without looking at an instruction: its row of opcodes.def, as the target amends it.
#pragma once

#include "compiler/core/opcodes/category.h"
#include "compiler/core/opcodes/opcode.h"
#include "compiler/core/operands/channels.h"
#include "compiler/core/operands/compare_kind.h"
#include "compiler/core/support/range.h"
#include "compiler/include/bits.h"

namespace tessu::compiler {

// How the lanes that an operation reads depend on the lanes that it writes: see source_channels_read.
enum class ChannelReadClass : uint8_t {
  PER_CHANNEL,
  SCALAR,
  LIGHTING,
  DOT2_ADD,
  DOT3,
  DOT3_ADD,
  DOT4,
  SUM_OF_PRODUCTS,
  PASS_THROUGH,
  KILL_NEGATIVE,
  FETCH,
  DERIVATIVE,
  MIX,
  ALL,
  FIRST_LANE,
  SECOND_LANE,
  INDEXED_READ,
  INDEXED_WRITE,
  PAIR,  // lanes x and y hold one wide value
  PAIR_AND_SINGLE,
  HALF_PAIR,
  HALVES,
  MEMORY_FETCH,
  GLOBAL_SHARE,
  BARRIER,
  RESOURCE_READ,
  RESOURCE_ACCESS,
  RESOURCE_STORE,
  RESOURCE_EXCHANGE,
  RESOURCE_UPDATE,
  RESOURCE_RESULT,
  OPAQUE_ALU,
};

enum class Capability : uint16_t {
  COMMUTATIVE = 0x1,  // in sources 1 and 2
  VECTOR_UNIT = 0x2,
  SCALAR_UNIT = 0x4,
  PAIRABLE = 0x8,  // can share a hardware word with an operation of the other unit
  REDUCTION = 0x40,
  MIXES_LANES = 0x80,      // a lane of the result depends on other lanes of the sources
  SINGLE_VALUED = 0x100,   // every lane of the result holds the same value
  DISTINCT_LANES = 0x200,  // each lane of the result has a formula of its own
  INTEGER_OPERATION = 0x4000,
  INTEGER_RESULT = 0x8000,
};

enum class CapabilityClass : uint8_t {
  PLAIN = 0,
  WHOLE_WORD = 3,
  SCALAR_EXTENSION = 5,
  CONTROL = 7,
  COLOUR_FOG_EXPORT = 9
};

// What a target says of an opcode.
struct OpcodeCapabilityEntry {
  Flags<Capability> flags;
  Opcode counterpart = Opcode::NONE;  // the same operation on the other unit
  CapabilityClass capability_class = CapabilityClass::PLAIN;
  bool supported = false;  // rules may introduce the opcode although the front end never does
};

struct OpcodeInfo {
  enum Trait : uint32_t {
    PLAIN = 0,
    READS_RESOURCE = 1 << 0,
    PLACEMENT_RESTRICTED = 1 << 1,  // needs its neighbouring pixels, so it must not move into or out of control flow
    PSEUDO = 1 << 2,                // takes no slot and is not encoded
    ROOT = 1 << 3,                  // has a side effect
    UNLISTED_ROOT = 1 << 4,         // likewise, but is lowered before anything walks the roots
    KEPT = 1 << 5,
    CONDITIONAL_SELECT = 1 << 6,
    FLOAT_COMPARE = 1 << 7,    // yields 1.0 or 0.0
    INTEGER_COMPARE = 1 << 8,  // yields all ones or 0
    ANY_RESOURCE_KIND = 1 << 9,
    EXPLICIT_LEVEL = 1 << 10,
    ONE_EXTRA_SOURCE = 1 << 11,
    TWO_EXTRA_SOURCES = 1 << 12,
    SHIFTED_COORDINATE = 1 << 13,
    READS_XY = 1 << 14,  // these three: lanes of the coordinate that a fetch reads whatever its dimension
    READS_Z = 1 << 15,
    READS_W = 1 << 16,
  };
  static constexpr int8_t OWN = -1;

  Opcode opcode = Opcode::NONE;
  OpcodeCategory category = OpcodeCategory::NONE;
  ChannelReadClass read_class = ChannelReadClass::PER_CHANNEL;
  bool has_destination = false;
  int8_t initial_sources = 0;
  int8_t source_count = OWN;
  CompareKind compare_kind = CompareKind::NONE;
  uint32_t traits = PLAIN;
  OpcodeCapabilityEntry capability;

  bool has(Trait trait) const { return (traits & trait) != 0; }
  bool has(Capability flag) const { return capability.flags.has(flag); }

  bool is_commutative() const { return has(Capability::COMMUTATIVE); }
  bool runs_on_vector_unit() const { return has(Capability::VECTOR_UNIT); }
  bool runs_on_scalar_unit() const { return has(Capability::SCALAR_UNIT); }
  // A vector operation whose lane c depends on lane c of its sources alone.
  bool is_channelwise() const { return runs_on_vector_unit() && !has(Capability::MIXES_LANES); }
  bool is_float_compare() const { return has(FLOAT_COMPARE); }
  bool is_integer_compare() const { return has(INTEGER_COMPARE); }
  Lanes extra_source_channels() const {
    return Lanes(has(READS_XY) ? "xy" : "") | Lanes(has(READS_Z) ? "z" : "") | Lanes(has(READS_W) ? "w" : "");
  }
};

// The forms that a target may choose for some opcodes.
struct OpcodeForms {
  bool lighting_takes_one_source = false;
  bool two_source_predicates = false;
  bool two_source_derivatives = false;
  bool alternative_indexed_read = false;
  bool arrays_in_registers = false;
};

class OpcodeTable {
 public:
  // Entry n of the capabilities describes opcode n; opcodes beyond them have none.
  void build(Span<const OpcodeCapabilityEntry> capabilities, const OpcodeForms& forms);

  const OpcodeInfo& operator[](Opcode opcode) const { return rows_[number_of(opcode)]; }

 private:
  OpcodeInfo& row(Opcode opcode) { return rows_[number_of(opcode)]; }
  void apply(const OpcodeForms& forms);

  OpcodeInfo rows_[number_of(Opcode::COUNT)];
};

// The form of a fetch with an explicit level that takes the level to be zero.
Opcode related_fetch_opcode(Opcode opcode);
// The form of a fetch with explicit gradients that takes a level instead.
Opcode explicit_level_fetch_opcode(Opcode opcode);
// The form of an access to the local data share that returns nothing; any other opcode is its own.
Opcode lds_result_free_opcode(Opcode opcode);

}  // namespace tessu::compiler
