/*
 * Makes each kind of loop through one helper and differs in the constant that governs the trips: a
 * numbered register of the program, a fresh literal, or the unit's shared -1.
 */
#include "compiler/core/flow/loops.h"

namespace tessu::compiler {
namespace {

// Each call takes another hardware register, even for a repeated count. Only x is defined, so
// loops read it with a replicated X swizzle.
Register& new_count_register(ShaderUnit& unit, int count) {
  Register& reg =
      unit.registers.get_register(RegisterFile::KI, unit.target().allocate_hardware_register(RegisterFile::KI));
  reg.first_definition()->edit_literal().define(X, LiteralKey::of_int(count));
  return reg;
}

LoopHeaderBlock& new_loop(ShaderUnit& unit, Opcode opcode, const IrOperand& constant, LoopHeaderBlock* enclosing_loop) {
  IrInstruction& control = unit.new_instruction(opcode, Destination(RegisterFile::LOOP, 0), {constant});
  // In a linked unit the source must refer to the instruction that defines the constant, not just
  // to its register.
  if (unit.is_linked()) control.set_source(1, {*constant.value->first_definition(), constant.swizzle});
  return unit.new_block<LoopHeaderBlock>(control, enclosing_loop);
}

}  // namespace

LoopHeaderBlock& new_counted_loop(ShaderUnit& unit, int constant_number, LoopHeaderBlock* enclosing_loop) {
  return new_loop(unit, Opcode::LOOP_CONTROL, unit.registers.get_register(RegisterFile::I, constant_number),
                  enclosing_loop);
}

LoopHeaderBlock& new_rep_loop(ShaderUnit& unit, int iterations) {
  LoopHeaderBlock& loop =
      new_loop(unit, Opcode::LOOP_CONTROL, {new_count_register(unit, iterations), Swizzle::replicate(X)}, nullptr);
  loop.is_rep = true;
  return loop;
}

LoopHeaderBlock& new_open_loop(ShaderUnit& unit, LoopHeaderBlock* enclosing_loop) {
  LoopHeaderBlock& loop =
      new_loop(unit, Opcode::INT_LOOP_CONTROL, {endless_loop_constant(unit), Swizzle::replicate(X)}, enclosing_loop);
  loop.open_ended = true;
  return loop;
}

Register& endless_loop_constant(ShaderUnit& unit) {
  // Made on first use and then kept, so further open loops take no more registers.
  if (!unit.endless_loop_constant) unit.endless_loop_constant = &new_count_register(unit, -1);
  return *unit.endless_loop_constant;
}

}  // namespace tessu::compiler
