/*
 * Translates the compiler's opcodes into the numbers of the hardware units. The pairs are listed
 * by unit and rearranged at compile time into an array indexed by opcode, so a lookup is a bounds
 * test and one read. A number has meaning only within its unit: ADD, SCALAR_ADD and VERTEX_FETCH
 * are all 0, and the caller must know which unit it encodes for.
 */
#include "compiler/backend/velkor/microcode/hardware_opcodes.h"

#include <array>

#include "compiler/include/bits.h"

namespace tessu::compiler::velkor {
namespace {

using Op = Opcode;

// The opcode is kept beside the number so that a filled row can be told from an empty one; the
// number cannot show it, since 0 is in use.
struct Row {
  Opcode opcode;
  uint8_t number;
};

// The order of rows does not matter, but each opcode should have one row, as a later one would
// replace an earlier. Two opcodes may share a number, as SAMPLE and SAMPLE_GRADIENTS do.
constexpr Row ROWS[] = {
    // The vector unit
    {Op::ADD, 0},
    {Op::MUL, 1},
    {Op::MAX, 2},
    {Op::MIN, 3},
    {Op::SET_EQUAL, 4},
    {Op::SET_GREATER, 5},
    {Op::SET_GREATER_EQUAL, 6},
    {Op::SET_NOT_EQUAL, 7},
    {Op::FRACTION, 8},
    {Op::TRUNCATE, 9},
    {Op::FLOOR, 10},
    {Op::MAD, 11},
    {Op::SELECT_EQUAL, 12},
    {Op::SELECT_GREATER_EQUAL, 13},
    {Op::SELECT_GREATER, 14},
    {Op::DOT4, 15},
    {Op::DOT3, 16},
    {Op::DOT2_ADD, 17},
    {Op::CUBE, 18},
    {Op::REDUCE4, 19},
    {Op::PREDICATE_PUSH_EQUAL, 20},
    {Op::PREDICATE_PUSH_NOT_EQUAL, 21},
    {Op::PREDICATE_PUSH_GREATER, 22},
    {Op::PREDICATE_PUSH_GREATER_EQUAL, 23},
    {Op::KILL_EQUAL, 24},
    {Op::KILL_GREATER, 25},
    {Op::KILL_GREATER_EQUAL, 26},
    {Op::KILL_NOT_EQUAL, 27},
    {Op::LIGHTING_LIKE, 28},
    {Op::INDEX_ROUND, 29},

    // The scalar unit
    {Op::SCALAR_ADD, 0},
    {Op::ADD_PREVIOUS, 1},
    {Op::SCALAR_MUL, 2},
    {Op::MUL_PREVIOUS, 3},
    {Op::LIGHTING_MUL_PREVIOUS, 4},
    {Op::SCALAR_MAX, 5},
    {Op::SCALAR_MIN, 6},
    {Op::SCALAR_SET_EQUAL, 7},
    {Op::SCALAR_SET_GREATER, 8},
    {Op::SCALAR_SET_GREATER_EQUAL, 9},
    {Op::SCALAR_SET_NOT_EQUAL, 10},
    {Op::SCALAR_FRACTION, 11},
    {Op::SCALAR_TRUNCATE, 12},
    {Op::SCALAR_FLOOR, 13},
    {Op::EXP2, 14},
    {Op::LOG2_V0, 15},
    {Op::LOG2, 16},
    {Op::RECIPROCAL_V0, 17},
    {Op::RECIPROCAL_V1, 18},
    {Op::RECIPROCAL, 19},
    {Op::RSQRT_V0, 20},
    {Op::RSQRT_V1, 21},
    {Op::RSQRT, 22},
    {Op::SCALAR_INDEX_ROUND, 23},
    {Op::SCALAR_INDEX_FLOOR, 24},
    {Op::SCALAR_SUBTRACT, 25},
    {Op::SUBTRACT_PREVIOUS, 26},
    {Op::PREDICATE_SET_EQUAL, 27},
    {Op::PREDICATE_SET_NOT_EQUAL, 28},
    {Op::PREDICATE_SET_GREATER, 29},
    {Op::PREDICATE_SET_GREATER_EQUAL, 30},
    {Op::PREDICATE_INVERT, 31},
    {Op::PREDICATE_POP, 32},
    {Op::OP_87, 33},
    {Op::PREDICATE_RESTORE, 34},
    {Op::SCALAR_KILL_EQUAL, 35},
    {Op::SCALAR_KILL_GREATER, 36},
    {Op::SCALAR_KILL_GREATER_EQUAL, 37},
    {Op::SCALAR_KILL_NOT_EQUAL, 38},
    {Op::OP_80, 39},
    {Op::SQRT, 40},
    {Op::MUL_CONSTANT_EVEN, 42},
    {Op::MUL_CONSTANT_ODD, 43},
    {Op::ADD_CONSTANT_EVEN, 44},
    {Op::ADD_CONSTANT_ODD, 45},
    {Op::SUBTRACT_CONSTANT_EVEN, 46},
    {Op::SUBTRACT_CONSTANT_ODD, 47},
    {Op::SINE, 48},
    {Op::COSINE, 49},

    // Fetches
    {Op::VERTEX_FETCH, 0},
    {Op::SAMPLE, 1},
    {Op::SAMPLE_GRADIENTS, 1},
    {Op::OP_103, 2},
    {Op::OP_104, 3},
    {Op::SAMPLE_MULTISAMPLED, 4},
    {Op::OP_106, 16},
    {Op::QUERY_LEVEL, 17},
    {Op::QUERY_GRADIENTS, 18},
    {Op::QUERY_WEIGHTS, 19},
    {Op::SET_LEVEL, 24},
    {Op::SET_GRADIENT_Y, 25},
    {Op::SET_GRADIENT_X, 26},
    {Op::SET_FETCH_STATE, 27},
};

// The array ends at SAMPLE_GRADIENTS. A row for an opcode numbered higher would be written past
// the end, which stops the compile because the table is a constant expression; the size must then
// grow with it.
constexpr auto ROW_OF_OPCODE = [] {
  std::array<Row, number_of(Op::SAMPLE_GRADIENTS) + 1> table{};
  for (const Row& row : ROWS) table[number_of(row.opcode)] = row;
  return table;
}();

}  // namespace

std::optional<uint32_t> hardware_opcode(Opcode opcode) {
  // Opcodes beyond the table have no hardware number, and must not index it.
  if (number_of(opcode) >= ROW_OF_OPCODE.size()) return {};
  const Row& row = ROW_OF_OPCODE[number_of(opcode)];
  // An opcode without a row finds a value-initialised one, whose opcode reads as NONE.
  if (row.opcode == Op::NONE) return {};
  return row.number;
}

std::optional<Opcode> constant_operand_opcode(Opcode opcode, int temporary) {
  // Each pair of forms has neighbouring numbers, the even one first, so the temporary's lowest bit
  // becomes the lowest bit of the hardware number. SCALAR_ADD with temporary 4 gives number 44,
  // and with temporary 5 gives 45.
  const bool odd = temporary % 2 != 0;
  switch (opcode) {
    case Op::SCALAR_ADD: return odd ? Op::ADD_CONSTANT_ODD : Op::ADD_CONSTANT_EVEN;
    case Op::SCALAR_MUL: return odd ? Op::MUL_CONSTANT_ODD : Op::MUL_CONSTANT_EVEN;
    case Op::SCALAR_SUBTRACT: return odd ? Op::SUBTRACT_CONSTANT_ODD : Op::SUBTRACT_CONSTANT_EVEN;
    default: return {};
  }
}

}  // namespace tessu::compiler::velkor
