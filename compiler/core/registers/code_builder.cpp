/*
 * Creates instructions, turns their terms into operands and places them, either at the end of a
 * block or behind a moving position inside one. The compute calls pass through make, result_of and
 * place, and place falls back on append_instruction when there is no position. Appending a texture
 * fetch can itself emit code through a second builder, which therefore lands ahead of the fetch.
 */
#include "compiler/core/registers/code_builder.h"

#include "compiler/core/ir/predicates.h"
#include "compiler/core/registers/literal_pool.h"

namespace tessu::compiler {
namespace {

void scale_coordinate(IrInstruction& fetch, Block& block) {
  CodeBuilder code(block);
  const auto resource = static_cast<uint16_t>(fetch.fetch().resource_index);
  const LiteralKey u = LiteralKey::reference(number_of(ConstantKind::COORDINATE_SCALE_U), resource);
  const LiteralKey v = LiteralKey::reference(number_of(ConstantKind::COORDINATE_SCALE_V), resource);

  const IrOperand coordinate = fetch.source(1);
  const IrOperand scaled = code.compute(Opcode::MUL, {literal_operand(code.unit(), {u, v, v, v}), coordinate});
  // The multiply scaled all four lanes, but only x and y are to change, so z and w get their
  // original values back.
  code.move(into(scaled, Lanes("zw")), coordinate);
  fetch.set_source(1, scaled);
}

}  // namespace

void append_instruction(IrInstruction& instruction, Block& block) {
  if (block.is_jump()) return instruction.erase();
  // The scaling goes first, because it appends its own instructions and replaces source 1, which
  // must be final when the operands are bound. The nested calls append a MUL and a MOVE, so they
  // do not come back to this branch.
  if (is_texture_fetch(instruction) && block.unit().target().splits_fetch(instruction)) {
    scale_coordinate(instruction, block);
  }
  bind_operands(block.append(instruction));
}

IrInstruction& new_bound_instruction(ShaderUnit& unit, Opcode opcode, const Destination& dest, Sources sources) {
  IrInstruction& instruction = unit.new_instruction(opcode, dest, sources);
  bind_operands(instruction);
  return instruction;
}

void redirect_source(IrInstruction& instruction, int i, Register& reg) {
  instruction.bind_source(i, reg);
  reg.uses.push_back(&instruction);
}

void order_after(IrInstruction& instruction, Register& reg) {
  instruction.insert_source(reg);
  reg.uses.push_back(&instruction);
}

CodeBuilder CodeBuilder::after(IrInstruction& position) {
  CodeBuilder code(*position.block());
  code.position_ = &position;
  return code;
}

IrOperand CodeBuilder::operand_of(const Term& term) const {
  return term.literal.kind == LiteralKind::NONE ? term.operand : literal_operand(unit(), term.literal);
}

IrInstruction& CodeBuilder::make(Opcode opcode, const Destination& dest, Terms sources) const {
  IrInstruction& instruction = unit().new_instruction(opcode);
  instruction.dest = dest;
  int i = 0;
  // Sources are numbered from 1. A literal term is turned into an operand only here, which may add
  // a definition to the unit.
  for (const Term& source : sources) instruction.set_source(++i, operand_of(source));
  return instruction;
}

IrInstruction& CodeBuilder::place(IrInstruction& instruction) {
  if (!position_) {
    append_instruction(instruction, *block_);
    return instruction;
  }
  const Destination& dest = instruction.dest;
  // Lanes outside the mask must keep what the register held, so the register itself becomes the
  // merge source, unless the instruction has one already.
  if (!dest.mask.lanes().full() && !instruction.is_partial_write()) {
    instruction.set_merge_source(dest.value ? IrOperand(*dest.value) : IrOperand(dest.file, dest.number));
  }
  // Moving the position along keeps successive instructions in the order in which they were
  // emitted.
  position_ = &insert_after(*position_, instruction);
  bind_operands(instruction);
  return instruction;
}

IrOperand CodeBuilder::result_of(IrInstruction& unplaced, Lanes lanes) {
  const IrOperand result = temporary();
  unplaced.dest = into(result, lanes);
  place(unplaced);
  return result;
}

IrOperand CodeBuilder::compute(Opcode opcode, Terms sources, Lanes lanes) {
  return result_of(make(opcode, {}, sources), lanes);
}

}  // namespace tessu::compiler
