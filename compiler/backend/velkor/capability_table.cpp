/*
 * Builds, at compile time, one entry for each opcode from three short lists. The runs give every
 * opcode its flags and class, and the two lists of pairs then link vector and scalar forms of an
 * operation through the counterpart field. The runs lean on the numeric order of the opcodes, so a
 * change to that order can alter entries whose rows nobody touched.
 */
#include "compiler/backend/velkor/capability_table.h"

#include <array>

namespace tessu::compiler {
namespace {

using Op = Opcode;
using Class = CapabilityClass;
using Capabilities = Flags<Capability>;

constexpr Capabilities NO_UNIT;
// encode_alu_group aborts on a group of two in which either member lacks this flag.
constexpr Capabilities PAIRABLE(Capability::PAIRABLE);
constexpr Capabilities COMMUTES(Capability::COMMUTATIVE);
constexpr Capabilities MIXES(Capability::MIXES_LANES);
constexpr Capabilities ONE_VALUE(Capability::SINGLE_VALUED);
constexpr Capabilities DISTINCT(Capability::MIXES_LANES, Capability::DISTINCT_LANES);
// Names no unit, so a row that uses it adds VECTOR or VECTOR_ALONE.
constexpr Capabilities DOT = COMMUTES | MIXES | ONE_VALUE | Capability::REDUCTION;
// Lacks PAIRABLE, so an opcode with these flags has to be issued without a partner.
constexpr Capabilities VECTOR_ALONE(Capability::VECTOR_UNIT);
constexpr Capabilities VECTOR = VECTOR_ALONE | PAIRABLE;
constexpr Capabilities SCALAR = PAIRABLE | Capability::SCALAR_UNIT;

// Each row holds until the opcode of the next.
struct CapabilityRun {
  Opcode first;
  Capabilities flags;
  // The class does not carry over from the row before: CUBE is WHOLE_WORD, but the DOT3 row names
  // no class and so returns to PLAIN.
  Class capability_class = Class::PLAIN;
};

// Rows must ascend by opcode number, since a row overwrites everything from its own opcode to the
// end. A new opcode in the middle of a run takes on that run's flags unless it gets a row, and the
// opcode after it then needs one to restore the old flags.
constexpr CapabilityRun CAPABILITY_RUNS[] = {
    {Op::NONE, PAIRABLE},
    {Op::ADD, VECTOR | COMMUTES},
    {Op::MAD, VECTOR_ALONE | COMMUTES},
    {Op::FLOOR, VECTOR},
    {Op::MAX, VECTOR | COMMUTES},
    {Op::REDUCE4, VECTOR | MIXES | ONE_VALUE},
    {Op::MIN, VECTOR | COMMUTES},
    {Op::TRUNCATE, VECTOR},
    {Op::CUBE, VECTOR | DISTINCT, Class::WHOLE_WORD},
    {Op::DOT3, VECTOR | DOT},
    {Op::DOT2_ADD, VECTOR_ALONE | DOT},
    {Op::LIGHTING_LIKE, VECTOR},
    {Op::SELECT_EQUAL, VECTOR_ALONE},
    {Op::SET_EQUAL, VECTOR | COMMUTES},
    {Op::SET_GREATER, VECTOR},
    {Op::SET_NOT_EQUAL, VECTOR | COMMUTES},
    {Op::INDEX_ROUND, VECTOR},
    {Op::LIGHTING, VECTOR_ALONE | DISTINCT | Capability::REDUCTION},
    {Op::SCALAR_ADD, SCALAR | ONE_VALUE},
    {Op::VERTEX_FETCH, MIXES},
    {Op::LITERAL_DEF, PAIRABLE},
    {Op::LOOP_CONTROL, PAIRABLE, Class::CONTROL},
    {Op::LOOP_INDEX, PAIRABLE},
    {Op::BRANCH, PAIRABLE | MIXES, Class::CONTROL},
    {Op::PHI, PAIRABLE},
    {Op::ALLOCATE_POSITION, NO_UNIT},
    {Op::GROUP_ONE_MINUS_TWICE, PAIRABLE},
    {Op::SELECT_ABOVE_HALF, VECTOR_ALONE},
    {Op::DERIVATIVE_X, VECTOR},
    {Op::SCALAR_DERIVATIVE_X, SCALAR},
    {Op::DERIVATIVE_Y, VECTOR},
    {Op::SCALAR_DERIVATIVE_Y, SCALAR},
    {Op::MIX, VECTOR},
    {Op::DOT3_ADD, VECTOR | DOT, Class::WHOLE_WORD},
    {Op::VERTEX_INPUT_DECL, PAIRABLE},
    {Op::OP_160, PAIRABLE, Class::SCALAR_EXTENSION},
    {Op::INDEX_FLOOR, VECTOR},
    {Op::SCALAR_LIGHTING_LIKE_A, SCALAR, Class::SCALAR_EXTENSION},
    {Op::SAMPLE_LEVEL, MIXES},
    {Op::MOVE_IF_EQUAL, VECTOR_ALONE},
    {Op::OPAQUE_ALU, PAIRABLE},
    {Op::INDEXED_READ, MIXES},
    {Op::OP_178, PAIRABLE},
    {Op::EXPORT_COLOUR_COPY, NO_UNIT, Class::COLOUR_FOG_EXPORT},
    {Op::ARRAY_DECL, PAIRABLE},
};

// Assumes that ARRAY_DECL has the highest number. An opcode numbered after it would have no entry.
constexpr int OPCODE_COUNT = number_of(Op::ARRAY_DECL) + 1;

struct UnitForms {
  Opcode vector;
  Opcode scalar;
};

// Either form can take the place of the other.
constexpr UnitForms TWINS[] = {
    {Op::ADD, Op::SCALAR_ADD},
    {Op::MUL, Op::SCALAR_MUL},
    {Op::FLOOR, Op::SCALAR_FLOOR},
    {Op::FRACTION, Op::SCALAR_FRACTION},
    {Op::MAX, Op::SCALAR_MAX},
    {Op::MIN, Op::SCALAR_MIN},
    {Op::TRUNCATE, Op::SCALAR_TRUNCATE},
    {Op::KILL_EQUAL, Op::SCALAR_KILL_EQUAL},
    {Op::KILL_GREATER, Op::SCALAR_KILL_GREATER},
    {Op::KILL_GREATER_EQUAL, Op::SCALAR_KILL_GREATER_EQUAL},
    {Op::KILL_NOT_EQUAL, Op::SCALAR_KILL_NOT_EQUAL},
    {Op::INDEX_ROUND, Op::SCALAR_INDEX_ROUND},
    {Op::MOVE, Op::SCALAR_MOVE},
    {Op::DERIVATIVE_X, Op::SCALAR_DERIVATIVE_X},
    {Op::DERIVATIVE_Y, Op::SCALAR_DERIVATIVE_Y},
};

// Only the scalar form knows of the other.
constexpr UnitForms SCALAR_VARIANTS[] = {
    {Op::ADD, Op::SCALAR_SUBTRACT},
    {Op::ADD, Op::ADD_PREVIOUS},
    {Op::MUL, Op::MUL_PREVIOUS},
    {Op::ADD, Op::SUBTRACT_PREVIOUS},
    {Op::MAD, Op::SCALAR_MAD},
    {Op::SELECT_EQUAL, Op::SCALAR_SELECT_EQUAL},
    {Op::SELECT_GREATER_EQUAL, Op::SCALAR_SELECT_GREATER_EQUAL},
    {Op::SELECT_GREATER, Op::SCALAR_SELECT_GREATER},
};

// The runs must go first, because each of them also resets counterpart to NONE.
constexpr std::array<OpcodeCapabilityEntry, OPCODE_COUNT> build_table() {
  std::array<OpcodeCapabilityEntry, OPCODE_COUNT> table{};
  for (const CapabilityRun& run : CAPABILITY_RUNS) {
    // Fills to the end and lets later rows correct it. The ADD row writes every entry from ADD on,
    // then the MAD row replaces those from MAD on, so the opcodes between keep VECTOR | COMMUTES.
    for (int opcode = number_of(run.first); opcode < OPCODE_COUNT; ++opcode) {
      table[opcode] = {run.flags, Op::NONE, run.capability_class};
    }
  }
  for (const UnitForms& forms : TWINS) {
    table[number_of(forms.vector)].counterpart = forms.scalar;
    table[number_of(forms.scalar)].counterpart = forms.vector;
  }
  // One direction only, so ADD keeps SCALAR_ADD as its counterpart although SCALAR_SUBTRACT and
  // ADD_PREVIOUS also point to ADD. MAD, which has no twin, keeps NONE.
  for (const UnitForms& forms : SCALAR_VARIANTS) table[number_of(forms.scalar)].counterpart = forms.vector;
  return table;
}

constexpr std::array<OpcodeCapabilityEntry, OPCODE_COUNT> CAPABILITIES = build_table();

}  // namespace

// The view points at static storage, so it stays valid throughout the program. An index must be
// below OPCODE_COUNT.
Span<const OpcodeCapabilityEntry> velkor_capabilities() { return {CAPABILITIES.data(), OPCODE_COUNT}; }

}  // namespace tessu::compiler
