/*
 * Reads of registers are resolved to the instructions that define them. A look-up tries the latest
 * write on the current path, then the definition at entry, and creates the latter if there is none
 * yet. Whoever pushes definitions notes depth() first and hands it to pop_to to undo them.
 */
#include "compiler/ssa/values/definitions.h"

#include "compiler/core/registers/literal_pool.h"

namespace tessu::compiler {

Definitions::Definitions(ShaderUnit& unit)
    : unit_(unit),
      current_(unit.scratch(), unit.registers.serial_count()),
      at_entry_(unit.scratch(), unit.registers.serial_count()),
      hidden_(unit.scratch()) {}

void Definitions::push_definition(const Register& reg, IrInstruction& definition) {
  // For a first write the hidden definition is null, and popping brings that null back.
  hidden_.push_back({reg.serial, std::exchange(current_.at(reg.serial), &definition)});
}

void Definitions::pop_to(int depth) {
  while (hidden_.size() > depth) {
    const Hidden hidden = hidden_.take_last();
    current_[hidden.serial] = hidden.definition;
  }
}

IrInstruction& Definitions::reaching_definition(Register& reg) {
  if (IrInstruction* written = latest_write(reg)) return *written;
  if (IrInstruction* declared = at_entry_.get(reg.serial)) return *declared;

  IrInstruction* definition = reg.create_entry_definition();
  if (!definition) definition = &get_default_definition();
  // It is recorded before its operands are linked, because linking calls back into this function
  // and must find it rather than create another.
  at_entry_.at(reg.serial) = definition;
  collect_operand_defs(*definition);
  return *definition;
}

IrInstruction& Definitions::get_default_definition() {
  if (default_move_) return *default_move_;

  LiteralKeys values;
  Lanes defined;
  for (int channel : ALL_LANES) {
    const DefaultValue value = unit_.temporary_defaults[channel];
    values[channel] = LiteralKey::of_float(value == DefaultValue::ONE ? 1.0f : 0.0f);
    if (value != DefaultValue::UNDEFINED) defined.add(channel);
  }

  IrInstruction& move = unit_.new_instruction(Opcode::MOVE, defined, {literal_operand(unit_, values)});
  // If only w has no default, the move writes xyz and takes w from an UNDEFINED instruction.
  if (!defined.full()) move.set_merge_source(add_to_entry(unit_.new_instruction(Opcode::UNDEFINED)));
  default_move_ = &add_to_entry(move);
  collect_operand_defs(move);
  return move;
}

void Definitions::collect_operand_defs(IrInstruction& instruction) {
  for (int k : instruction.all_source_indices()) {
    const IrOperand& source = instruction.source(k);
    // Sources that are already linked are skipped, so the call can be repeated after a rewrite.
    if (source.producer || source.file == RegisterFile::NONE) continue;
    Register& reg = source.value ? *source.value : unit_.registers.get_register(source.file, source.number);
    instruction.set_producer(k, &reaching_definition(reg));
  }
}

IrInstruction& Definitions::add_to_entry(IrInstruction& instruction) {
  instruction.number_by_id();
  unit_.entry().add_declaration(instruction);
  return instruction;
}

}  // namespace tessu::compiler
