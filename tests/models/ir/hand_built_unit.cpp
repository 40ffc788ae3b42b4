/*
 * Grows a pixel unit at its end while keeping it connected: the last block always leads to the
 * exit, and each new block takes over that edge. Regions must be closed in the reverse order of
 * opening, as the methods act on whichever block is last.
 */
#include "tests/models/ir/hand_built_unit.h"

#include "compiler/core/flow/loops.h"

namespace tessu::test {

using namespace compiler;

void HandBuiltUnit::start_over() {
  new_unit(ShaderKind::PIXEL).flags.set({UnitFlag::TRANSLATED, UnitFlag::SSA, UnitFlag::LINKED, UnitFlag::DETACHED});
  level_ = outputs_ = 0;
  continue_in(unit().new_block());
}

IrInstruction& HandBuiltUnit::input(int n) {
  return *unit().registers.get_register(RegisterFile::INTEX, n).interface_instruction();
}

IrInstruction& HandBuiltUnit::add(Opcode opcode, WriteMask mask, Sources sources) {
  return current_block().append(unit().new_instruction(opcode, mask, sources));
}

// Each call takes the next colour register, so the order of calls decides the numbers.
IrInstruction& HandBuiltUnit::output(const IrOperand& value) {
  IrInstruction& instruction = *unit().registers.get_register(RegisterFile::EC, outputs_++).interface_instruction();
  instruction.dest.mask = ALL_LANES;
  instruction.set_source(1, value);
  return instruction;
}

IfHeaderBlock& HandBuiltUnit::begin_if(CompareKind against_zero, const IrOperand& condition) {
  IrInstruction& branch = unit().new_instruction(Opcode::BRANCH, ALL_LANES, {condition});
  branch.stored_compare = against_zero;
  auto& header = unit().new_block<IfHeaderBlock>(branch, nullptr);
  continue_in(header);
  continue_in(*header.then_block);
  return header;
}

void HandBuiltUnit::begin_else(IfHeaderBlock& header) {
  // Must precede the else block, while the current block is still the end of the then arm.
  add_edge(current_block(), *header.footer);
  header.else_block = &continue_in(unit().new_block(), header);
}

void HandBuiltUnit::end_if(IfHeaderBlock& header) {
  continue_in(*header.footer);
  continue_in(unit().new_block());
}

LoopHeaderBlock& HandBuiltUnit::begin_loop(int iterations) {
  LoopHeaderBlock& header = new_rep_loop(unit(), iterations);
  continue_in(header);
  // Raised after the header is placed, so the header keeps the outer level and the body gets the
  // inner one.
  ++level_;
  continue_in(unit().new_block());
  return header;
}

void HandBuiltUnit::end_loop(LoopHeaderBlock& header) {
  add_edge(continue_in(*header.footer), header);
  --level_;
  // The header's second edge, after the body's: the way out once the count is reached.
  continue_in(unit().new_block(), header);
  continue_in(*header.post_footer);
  continue_in(unit().new_block());
}

Block& HandBuiltUnit::continue_in(Block& block, Block& from) {
  // Must come before the insertion, which changes what current_block() means.
  remove_edge(current_block(), unit().exit());
  unit().insert_block_before(unit().exit(), block);
  block.level = level_;
  add_edge(from, block);
  add_edge(block, unit().exit());
  return block;
}

}  // namespace tessu::test
