/*
 * Tables that give an opcode its printable name, its number of operands and its effect on the
 * state of a run. There is one table for each opcode enum, and the overloads of traits_of choose
 * between them by argument type and search through look_up. The executor trusts these rows: the
 * operand count decides how many sources it reads, and the effect decides whether a result also
 * changes the predicate or the address or kills the pixel.
 */
#include "platform/host/paintwren/microcode/opcodes.h"

#include <cstddef>

namespace tessu::host::gpu {
namespace {

// A row carries its own opcode, so the order of rows and gaps in the enum's numbers do not matter.
// The inner braces give name, operand count and effect, and whatever is left out takes its default
// from OpcodeTraits.
template <typename Opcode>
struct Row {
  Opcode opcode;
  OpcodeTraits traits;
};

// Names alone are enough here, as the executor's run_flow_word switches on the opcode itself and
// reads no traits.
constexpr Row<FlowOpcode> FLOW_OPCODES[] = {
    {FlowOpcode::NOP, {"nop"}},         {FlowOpcode::EXEC, {"exec"}},         {FlowOpcode::EXEC_END, {"exec_end"}},
    {FlowOpcode::LOOP_START, {"loop"}}, {FlowOpcode::LOOP_END, {"end_loop"}}, {FlowOpcode::CALL, {"call"}},
    {FlowOpcode::RETURN, {"return"}},   {FlowOpcode::JUMP, {"jump"}},         {FlowOpcode::ALLOCATE, {"allocate"}},
};

// A count may not exceed 3, the size of the operand array in the executor. The effect must be
// right as well: without it a push or kill would compute its result and change nothing, and
// lanes_used would look only at the lanes written.
constexpr Row<VectorOpcode> VECTOR_OPCODES[] = {
    {VectorOpcode::ADD, {"add", 2}},
    {VectorOpcode::MULTIPLY, {"mul", 2}},
    {VectorOpcode::MAXIMUM, {"max", 2}},
    {VectorOpcode::MINIMUM, {"min", 2}},
    {VectorOpcode::SET_EQUAL, {"set_eq", 2}},
    {VectorOpcode::SET_GREATER, {"set_gt", 2}},
    {VectorOpcode::SET_GREATER_EQUAL, {"set_ge", 2}},
    {VectorOpcode::SET_NOT_EQUAL, {"set_ne", 2}},
    {VectorOpcode::FRACTION, {"fraction", 1}},
    {VectorOpcode::TRUNCATE, {"truncate", 1}},
    {VectorOpcode::FLOOR, {"floor", 1}},
    {VectorOpcode::MULTIPLY_ADD, {"mad", 3}},
    {VectorOpcode::SELECT_EQUAL, {"select_eq", 3}},
    {VectorOpcode::SELECT_GREATER_EQUAL, {"select_ge", 3}},
    {VectorOpcode::SELECT_GREATER, {"select_gt", 3}},
    {VectorOpcode::DOT4, {"dot4", 2}},
    {VectorOpcode::DOT3, {"dot3", 2}},
    {VectorOpcode::DOT2_ADD, {"dot2_add", 3}},
    {VectorOpcode::CUBE, {"cube", 2}},
    {VectorOpcode::PUSH_EQUAL, {"push_eq", 2, Effect::SETS_PREDICATE}},
    {VectorOpcode::PUSH_NOT_EQUAL, {"push_ne", 2, Effect::SETS_PREDICATE}},
    {VectorOpcode::PUSH_GREATER, {"push_gt", 2, Effect::SETS_PREDICATE}},
    {VectorOpcode::PUSH_GREATER_EQUAL, {"push_ge", 2, Effect::SETS_PREDICATE}},
    {VectorOpcode::KILL_EQUAL, {"kill_eq", 2, Effect::KILLS}},
    {VectorOpcode::KILL_GREATER, {"kill_gt", 2, Effect::KILLS}},
    {VectorOpcode::KILL_GREATER_EQUAL, {"kill_ge", 2, Effect::KILLS}},
    {VectorOpcode::KILL_NOT_EQUAL, {"kill_ne", 2, Effect::KILLS}},
    {VectorOpcode::ADDRESS_ROUND, {"address_round", 1, Effect::SETS_ADDRESS}},
};

// The limit here is 2 operands. Operations on the previous scalar list one fewer than their plain
// forms, add_previous 1 against 2 for add, because the executor passes that value separately. The
// even and odd constant forms share the names of the plain ones, so a name does not identify an
// opcode.
constexpr Row<ScalarOpcode> SCALAR_OPCODES[] = {
    {ScalarOpcode::ADD, {"add", 2}},
    {ScalarOpcode::ADD_PREVIOUS, {"add_previous", 1}},
    {ScalarOpcode::MULTIPLY, {"mul", 2}},
    {ScalarOpcode::MULTIPLY_PREVIOUS, {"mul_previous", 1}},
    {ScalarOpcode::MULTIPLY_PREVIOUS_IF_LIT, {"mul_previous_if_lit", 2}},
    {ScalarOpcode::MAXIMUM, {"max", 2}},
    {ScalarOpcode::MINIMUM, {"min", 2}},
    {ScalarOpcode::SET_EQUAL, {"set_eq", 1}},
    {ScalarOpcode::SET_GREATER, {"set_gt", 1}},
    {ScalarOpcode::SET_GREATER_EQUAL, {"set_ge", 1}},
    {ScalarOpcode::SET_NOT_EQUAL, {"set_ne", 1}},
    {ScalarOpcode::FRACTION, {"fraction", 1}},
    {ScalarOpcode::TRUNCATE, {"truncate", 1}},
    {ScalarOpcode::FLOOR, {"floor", 1}},
    {ScalarOpcode::EXP2, {"exp2", 1}},
    {ScalarOpcode::LOG2_0, {"log2_0", 1}},
    {ScalarOpcode::LOG2_1, {"log2_1", 1}},
    {ScalarOpcode::RECIPROCAL_0, {"rcp_0", 1}},
    {ScalarOpcode::RECIPROCAL_1, {"rcp_1", 1}},
    {ScalarOpcode::RECIPROCAL_2, {"rcp_2", 1}},
    {ScalarOpcode::RECIPROCAL_ROOT_0, {"rsq_0", 1}},
    {ScalarOpcode::RECIPROCAL_ROOT_1, {"rsq_1", 1}},
    {ScalarOpcode::RECIPROCAL_ROOT_2, {"rsq_2", 1}},
    {ScalarOpcode::ADDRESS_ROUND, {"address_round", 1, Effect::SETS_ADDRESS}},
    {ScalarOpcode::ADDRESS_FLOOR, {"address_floor", 1, Effect::SETS_ADDRESS}},
    {ScalarOpcode::SUBTRACT, {"sub", 2}},
    {ScalarOpcode::SUBTRACT_PREVIOUS, {"sub_previous", 1}},
    {ScalarOpcode::PREDICATE_EQUAL, {"predicate_eq", 1, Effect::SETS_PREDICATE}},
    {ScalarOpcode::PREDICATE_NOT_EQUAL, {"predicate_ne", 1, Effect::SETS_PREDICATE}},
    {ScalarOpcode::PREDICATE_GREATER, {"predicate_gt", 1, Effect::SETS_PREDICATE}},
    {ScalarOpcode::PREDICATE_GREATER_EQUAL, {"predicate_ge", 1, Effect::SETS_PREDICATE}},
    {ScalarOpcode::PREDICATE_INVERT, {"invert", 1, Effect::SETS_PREDICATE}},
    {ScalarOpcode::PREDICATE_POP, {"pop", 1, Effect::SETS_PREDICATE}},
    {ScalarOpcode::PREDICATE_RESTORE, {"restore", 1, Effect::SETS_PREDICATE}},
    {ScalarOpcode::KILL_EQUAL, {"kill_eq", 1, Effect::KILLS}},
    {ScalarOpcode::KILL_GREATER, {"kill_gt", 1, Effect::KILLS}},
    {ScalarOpcode::KILL_GREATER_EQUAL, {"kill_ge", 1, Effect::KILLS}},
    {ScalarOpcode::KILL_NOT_EQUAL, {"kill_ne", 1, Effect::KILLS}},
    {ScalarOpcode::SQUARE_ROOT, {"sqrt", 1}},
    {ScalarOpcode::CONSTANT_MULTIPLY_EVEN, {"mul", 2}},
    {ScalarOpcode::CONSTANT_MULTIPLY_ODD, {"mul", 2}},
    {ScalarOpcode::CONSTANT_ADD_EVEN, {"add", 2}},
    {ScalarOpcode::CONSTANT_ADD_ODD, {"add", 2}},
    {ScalarOpcode::CONSTANT_SUBTRACT_EVEN, {"sub", 2}},
    {ScalarOpcode::CONSTANT_SUBTRACT_ODD, {"sub", 2}},
    {ScalarOpcode::SINE, {"sin", 1}},
    {ScalarOpcode::COSINE, {"cos", 1}},
};

// The set_ rows change state too but list no effect, because the executor's fetch stores the level
// and gradients by opcode. Each fetch reads a single source.
constexpr Row<FetchOpcode> FETCH_OPCODES[] = {
    {FetchOpcode::VERTEX, {"fetch", 1}},
    {FetchOpcode::SAMPLE, {"sample", 1}},
    {FetchOpcode::READ_4, {"read_4", 1}},
    {FetchOpcode::READ_17, {"read_17", 1}},
    {FetchOpcode::GRADIENTS, {"gradients", 1}},
    {FetchOpcode::READ_19, {"read_19", 1}},
    {FetchOpcode::SET_LEVEL, {"set_level", 1}},
    {FetchOpcode::SET_GRADIENT_Y, {"set_gradient_y", 1}},
    {FetchOpcode::SET_GRADIENT_X, {"set_gradient_x", 1}},
};

// COUNT is deduced from the array, so a new row needs no other change. If an opcode had two rows,
// the first would win.
template <typename Opcode, size_t COUNT>
OpcodeTraits look_up(const Row<Opcode> (&rows)[COUNT], Opcode opcode) {
  for (const Row<Opcode>& row : rows) {
    if (row.opcode == opcode) return row.traits;
  }
  // An opcode without a row gets default traits and no error, so a new enum value needs its row as
  // well.
  return {};
}

}  // namespace

// The argument's type matters, since equal names can differ in traits: SET_EQUAL takes two
// operands as a vector opcode and one as a scalar opcode.
OpcodeTraits traits_of(FlowOpcode opcode) { return look_up(FLOW_OPCODES, opcode); }
OpcodeTraits traits_of(VectorOpcode opcode) { return look_up(VECTOR_OPCODES, opcode); }
OpcodeTraits traits_of(ScalarOpcode opcode) { return look_up(SCALAR_OPCODES, opcode); }
OpcodeTraits traits_of(FetchOpcode opcode) { return look_up(FETCH_OPCODES, opcode); }

}  // namespace tessu::host::gpu
