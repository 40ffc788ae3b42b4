// How the Velkor target branches on a compare and reads a vertex input.
#include "compiler/backend/velkor/gpu_target.h"
#include "compiler/core/registers/code_builder.h"

namespace tessu::compiler {
namespace {

// A branch compares what it tests with zero. A NaN makes every relation of floats false but a != b, so == and != are
// each other's opposite and the branch takes its then arm where the opposite is zero. The opposite of an order
// (b > a for a >= b) would hold of a NaN as well, so an order of floats is computed as it stands and taken where it
// is not zero. Integers have no NaN.
struct BranchForm {
  Opcode compare;
  bool exchanged;
  CompareKind taken;
};

// In the order of il::BranchCompare.
constexpr BranchForm OF_FLOATS[il::COMPARE_COUNT] = {
    {Opcode::SET_EQUAL, false, CompareKind::EQUAL},              // a != b
    {Opcode::SET_NOT_EQUAL, false, CompareKind::EQUAL},          // a == b
    {Opcode::SET_GREATER, false, CompareKind::NOT_EQUAL},        // a > b
    {Opcode::SET_GREATER_EQUAL, false, CompareKind::NOT_EQUAL},  // a >= b
    {Opcode::SET_GREATER_EQUAL, true, CompareKind::NOT_EQUAL},   // a <= b
    {Opcode::SET_GREATER, true, CompareKind::NOT_EQUAL},         // a < b
};

// In the order of il::BranchCompare.
constexpr BranchForm OF_INTEGERS[il::COMPARE_COUNT] = {
    {Opcode::INT_EQUAL, false, CompareKind::EQUAL},          // a != b
    {Opcode::INT_NOT_EQUAL, false, CompareKind::EQUAL},      // a == b
    {Opcode::INT_GREATER_EQUAL, true, CompareKind::EQUAL},   // a > b
    {Opcode::INT_GREATER, true, CompareKind::EQUAL},         // a >= b
    {Opcode::INT_GREATER, false, CompareKind::EQUAL},        // a <= b
    {Opcode::INT_GREATER_EQUAL, false, CompareKind::EQUAL},  // a < b
};

IrInstruction& branch_on(Block& block, int lane, const BranchForm& form, const Term& a, const Term& b) {
  CodeBuilder code(block);
  const IrOperand tested = code.compute_lane(lane, form.compare, {form.exchanged ? b : a, form.exchanged ? a : b});
  IrInstruction& branch = code.make(Opcode::BRANCH, {}, {tested});
  branch.stored_compare = form.taken;
  return branch;
}

// Naming it defines it, at the end of ENTRY.
IrOperand vertex_index(ShaderUnit& unit) {
  return splat(unit.registers.get_register(RegisterFile::SI, il::VERTEX_INDEX_REGISTER), X);
}

// floor((index + 1/2) / divisor). Without the half, a rounded reciprocal can leave a multiple just short: 41 / 41 is.
IrOperand divided_index(CodeBuilder& code, const IrOperand& index, uint32_t divisor) {
  const float share = 1 / static_cast<float>(divisor);
  return code.scalar(Opcode::FLOOR, {code.scalar(Opcode::MAD, {index, share, share / 2})});
}

}  // namespace

IrInstruction& GpuTarget::lower_register_compare(il::BranchCompare compare, const IrOperand& a, const IrOperand& b,
                                                 Block& block) {
  return branch_on(block, W, OF_FLOATS[number_of(compare)], a, b);
}

IrInstruction& GpuTarget::lower_value_compare(il::BranchCompare compare, const IrOperand& a, int value, Block& block) {
  return branch_on(block, X, OF_INTEGERS[number_of(compare)], a, value);
}

void GpuTarget::lower_special_fetch(int input_number, const Destination& dest, Swizzle select, const IrOperand* index,
                                    Block& block) {
  CodeBuilder code(block);
  IrOperand vertex = index ? *index : vertex_index(code.unit());
  if (query_state_flag(StateKey::STREAM_DIVIDED, input_number)) {
    vertex = divided_index(code, vertex, max(stream_divisor(input_number), 1u));
  }
  FetchAttributes& fetch = code.emit(Opcode::VERTEX_FETCH, dest, {vertex}).edit_fetch();
  fetch.input_number = input_number;
  fetch.resource_index = dest.number;
  fetch.select = select;
}

// It is made during renaming and goes in front of all that is renamed, so it reads the hardware's register itself.
IrInstruction& GpuTarget::make_declaration_instruction(ShaderUnit& unit, int input_number) {
  const Swizzle lane = vertex_index(unit).swizzle;
  IrInstruction& declaration = *unit.system_value_inputs[il::VERTEX_INDEX_REGISTER];
  IrOperand vertex(*declaration.dest.value, lane);
  vertex.producer = &declaration;

  IrInstruction& read = unit.new_instruction(Opcode::VERTEX_FETCH);
  read.set_source(1, vertex);
  read.edit_fetch().input_number = read.edit_fetch().resource_index = input_number;
  return read;
}

}  // namespace tessu::compiler
