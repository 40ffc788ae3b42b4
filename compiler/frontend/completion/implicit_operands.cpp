/*
 * Visits each instruction once and adds the sources, uses and roots that its opcode and
 * destination call for. Dependences on memory go through order_after, while partial writes get a
 * merge source.
 */
#include "compiler/frontend/completion/implicit_operands.h"

#include "compiler/core/ir/predicates.h"
#include "compiler/core/registers/code_builder.h"

namespace tessu::compiler {
namespace {

// An instruction that already has the memory among its sources is left as it is, so the dependence
// is not named twice.
void follow_last_access(IrInstruction& instruction, Register& memory) {
  const auto is_memory = [&](const IrOperand& source) { return source.value == &memory; };
  if (!any_of(instruction.all_sources(), is_memory)) order_after(instruction, memory);
}

void follow_last_access(IrInstruction& instruction, RegisterFile memory) {
  follow_last_access(instruction, instruction.unit().registers.get_register(memory, 0));
}

void write_kill_register(IrInstruction& kill) {
  Register& killed = kill.unit().registers.get_register(RegisterFile::TXK, 0);
  // The old destination has to drop the kill before the bind, or it would go on listing an
  // instruction that no longer writes it.
  if (kill.dest.value) kill.dest.value->definitions.remove(&kill);
  kill.dest.bind(killed);
  killed.definitions.push_back(&kill);
  kill.unit().add_root(kill);
}

void keep_unwritten_lanes(IrInstruction& instruction) {
  if (instruction.written_lanes().full() || instruction.is_partial_write() ||
      instruction.is(OpcodeCategory::INPUT_DECL)) {
    return;
  }
  // A write of x and y alone gets its own destination as merge source, from which z and w come.
  instruction.set_merge_source(*instruction.dest.value);
  instruction.dest.value->uses.push_back(&instruction);
}

void complete_operands(IrInstruction& instruction) {
  if (instruction.is(Opcode::KILL_NEGATIVE)) write_kill_register(instruction);
  if (is_lds_operation(instruction) && writes_temp_register(instruction)) {
    follow_last_access(instruction, RegisterFile::LDS);
  }

  // Read only now, because write_kill_register may just have bound TXK.
  Register* const written = instruction.dest.value;
  if (!written || is_one_of(written->file, RegisterFile::OLI, RegisterFile::ORI) || is_sbi_move(instruction)) return;
  if (writes_memory_file(instruction)) return follow_last_access(instruction, *written);

  if (writes_sr_or_sbi(instruction)) instruction.unit().add_root(instruction);
  if (instruction.is(OpcodeCategory::MEMORY_UPDATE)) follow_last_access(instruction, *written);
  if (instruction.is(OpcodeCategory::GLOBAL_SHARE)) follow_last_access(instruction, RegisterFile::GDS);
  if (instruction.has_destination) keep_unwritten_lanes(instruction);
}

}  // namespace

void add_implicit_operands(ShaderUnit& unit) { for_each_instruction(unit, complete_operands); }

}  // namespace tessu::compiler
